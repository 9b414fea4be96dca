#pragma once
// check_ai_access_status: the three checks in order, each run only when the one before it held.

#include <chrono>
#include <filesystem>
#include <vector>

#include "mcp_status/access_status.h"
#include "mcp_status/probe.h"
#include "platform/code_trust.h"

namespace kestrow::mcp_status {

struct StatusInputs {
    std::vector<std::filesystem::path> settings_files;
    std::vector<std::filesystem::path> refused_folders;
    platform::CodeTrustVerifier verifier;
    std::chrono::milliseconds probe_timeout = AI_ACCESS_PROBE_TIMEOUT;
};

// The user's real settings files, refused folders and the root-ownership trust rule, read now.
StatusInputs system_status_inputs();

AiAccessStatus check_ai_access_status(const StatusInputs& inputs);

}  // namespace kestrow::mcp_status
