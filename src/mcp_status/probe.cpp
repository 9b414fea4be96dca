#include "mcp_status/probe.h"

#include "platform/child_process.h"
#include "platform/text.h"

namespace kestrow::mcp_status {

AccessCheck judge_answer(const std::optional<std::string>& line) {
    if (!line || !text::is_valid_utf8(*line)) return DoesntHold{kNoAnswer};
    auto value = text::parse_strict_json(text::trim_unicode_white_space(*line));
    if (!value || !value->is_object() || !value->contains("result")) return DoesntHold{kNoAnswer};
    return Holds{};
}

// Reads the child's first line of output until the deadline.
static std::optional<std::string> drain_child_pipe(platform::ChildProcess& child,
                                                   std::chrono::steady_clock::time_point deadline) {
    return child.read_line(deadline, kMaxAnswerBytes);
}

AccessCheck probe_tool_server(const std::filesystem::path& program, const std::string& command,
                              const std::vector<std::string>& args, std::chrono::milliseconds timeout) {
    std::vector<std::string> argv{command};
    argv.insert(argv.end(), args.begin(), args.end());
    auto child = platform::ChildProcess::spawn(program, argv);
    if (!child) return DoesntHold{kNoAnswer};

    // A write error is ignored: the wait below decides.
    child->write_stdin(kInitializeRequest, std::chrono::steady_clock::now() + timeout);
    child->close_stdin();

    auto answer = drain_child_pipe(*child, std::chrono::steady_clock::now() + timeout);
    // Ended after a good answer too, so no server keeps running because of the check.
    child->kill_group_and_wait();
    return judge_answer(answer);
}

}  // namespace kestrow::mcp_status
