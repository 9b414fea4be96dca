#pragma once
// A child process with piped standard input and output, started from an argument list (never a
// shell) in its own process group. The owner kills the whole group when it lets go of the child.

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/unique_fd.h"

namespace kestrow::platform {

// Ignores SIGPIPE for the whole process (once), so a peer that closed its end of a pipe or
// socket makes the write fail instead of ending the program. Children get the default back.
void ignore_sigpipe();

class ChildProcess {
public:
    // `program` is the file that runs (no PATH search); argv[0] is given separately in `argv`.
    // Standard error goes to /dev/null; every other descriptor of ours stays behind.
    static std::expected<ChildProcess, std::string> spawn(const std::filesystem::path& program,
                                                          const std::vector<std::string>& argv);

    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&&) = delete;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess() { kill_group_and_wait(); }

    pid_t pid() const { return pid_; }

    // Writes everything to the child's standard input; false when the pipe is gone or the
    // deadline passes first.
    bool write_stdin(std::string_view bytes, std::chrono::steady_clock::time_point deadline);
    void close_stdin() { stdin_.reset(); }

    // One line of standard output: bytes up to and including the first line feed, or to the end
    // of the stream. Nothing when the deadline passes, the stream ends before any byte, reading
    // fails, or the line grows beyond `max_bytes` without ending.
    std::optional<std::string> read_line(std::chrono::steady_clock::time_point deadline,
                                         std::size_t max_bytes);

    // SIGKILL to the whole process group, then reaps the child. Safe to call more than once.
    void kill_group_and_wait();

private:
    ChildProcess(pid_t pid, UniqueFd in, UniqueFd out)
        : pid_(pid), stdin_(std::move(in)), stdout_(std::move(out)) {}

    pid_t pid_ = -1;
    UniqueFd stdin_;
    UniqueFd stdout_;
};

}  // namespace kestrow::platform
