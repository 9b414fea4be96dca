#pragma once
// The second check: what the settings entry starts is there, lies outside the places this
// program will not start things from, and is trusted to run.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "mcp_status/access_status.h"
#include "platform/code_trust.h"

namespace kestrow::mcp_status {

// The temporary folder, then the Downloads folder when the system has one; built on each call.
std::vector<std::filesystem::path> refused_folders();

// True when the path lies in one of the folders (or is one). Both sides are compared as canonical
// paths, element by element, after "..", links and relative parts are resolved.
bool is_inside_any_folder(const std::filesystem::path& path,
                          const std::vector<std::filesystem::path>& folders);

// Runs the verifier on the program file and traces its first result on standard error when
// KESTROW_MCP_STATUS_DEBUG is set.
bool verify_windows_code_signature(const std::filesystem::path& path,
                                   const platform::CodeTrustVerifier& verifier);

struct StartTarget {
    AccessCheck check;
    // When the check holds: the canonical file that was judged, which is the file to run.
    std::optional<std::filesystem::path> program;
};

StartTarget check_start_target(const std::string& command, const std::vector<std::string>& args,
                               const std::vector<std::filesystem::path>& refused,
                               const platform::CodeTrustVerifier& verifier);

}  // namespace kestrow::mcp_status
