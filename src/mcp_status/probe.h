#pragma once
// The third check: start the tool server as the assistant would and exchange the protocol's
// "initialize" request with it.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mcp_status/access_status.h"

namespace kestrow::mcp_status {

inline constexpr std::string_view kInitializeRequest =
    "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"initialize\",\"params\":{\"protocolVersion\":\"2024-11-05\","
    "\"capabilities\":{},\"clientInfo\":{\"name\":\"kestrow\",\"version\":\"0.1.0\"}}}\n";

inline constexpr std::chrono::milliseconds AI_ACCESS_PROBE_TIMEOUT{3000};

// A longer answer line counts as no answer.
inline constexpr std::size_t kMaxAnswerBytes = 1 << 20;

// Holds when the line is a JSON object with a member "result", after trimming white space.
AccessCheck judge_answer(const std::optional<std::string>& line);

// Runs `program` (the canonical file the start-target check judged) with argv[0] = command and
// the args, sends the request, waits for one line, and ends the child's whole process group.
AccessCheck probe_tool_server(const std::filesystem::path& program, const std::string& command,
                              const std::vector<std::string>& args,
                              std::chrono::milliseconds timeout = AI_ACCESS_PROBE_TIMEOUT);

}  // namespace kestrow::mcp_status
