/*
 * Starts a child over two pipes and talks to it under deadlines. spawn puts the child's pipe ends
 * on descriptors 0 and 1 and keeps the other ends in non-blocking mode. write_stdin and read_line
 * try the system call first and turn to wait_ready only when the pipe would block, so one absolute
 * deadline covers all their retries. The child leads its own process group, which
 * kill_group_and_wait ends as a whole.
 */
#include "platform/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <utility>

extern char** environ;

namespace kestrow::platform {

namespace {

// Pipe ends must not land on 0, 1 or 2: dup2 onto the same number would keep their close-on-exec flag.
int above_standard_fds(int fd) {
    if (fd < 0 || fd > 2) return fd;
    // Duplicates onto the lowest free number from 3 up, so a pipe end that got 1 because standard
    // output was closed may become 3.
    int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    ::close(fd);
    return moved;
}

std::expected<std::pair<UniqueFd, UniqueFd>, std::string> make_pipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(std::string(std::strerror(errno)));
    UniqueFd read_end(above_standard_fds(fds[0]));
    UniqueFd write_end(above_standard_fds(fds[1]));
    if (!read_end || !write_end) return std::unexpected(std::string(std::strerror(errno)));
    return std::pair{std::move(read_end), std::move(write_end)};
}

// Gives poll a timeout: 2.4 ms left truncates to 2 and returns 3, and a deadline already past
// returns 0, which makes poll check once without blocking. The upper bound keeps the cast within
// int.
int milliseconds_until(std::chrono::steady_clock::time_point deadline) {
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return 0;
    // Round up so that the last poll does not wake just before the deadline and spin.
    return static_cast<int>(std::min<long long>(left.count() + 1, 1 << 30));
}

// Waits until `fd` is ready for `events`; false at the deadline or on an error.
bool wait_ready(int fd, short events, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        pollfd p{fd, events, 0};
        // Computed anew on each turn, so repeated signals cannot stretch the wait beyond the
        // deadline.
        int timeout = milliseconds_until(deadline);
        int n = ::poll(&p, 1, timeout);
        // A hang-up or error on the pipe also counts as ready; the caller's next read or write
        // then reports it.
        if (n > 0) return true;
        if (n == 0) return false;
        if (errno != EINTR) return false;
    }
}

class SpawnSetup {
public:
    SpawnSetup() {
        ok_ = ::posix_spawn_file_actions_init(&actions_) == 0;
        // The call stands before "&& ok_" so that it runs even when the first one failed: the
        // destructor destroys both objects.
        ok_ = ::posix_spawnattr_init(&attr_) == 0 && ok_;
    }
    ~SpawnSetup() {
        ::posix_spawn_file_actions_destroy(&actions_);
        ::posix_spawnattr_destroy(&attr_);
    }
    // A copy would destroy the same spawn objects a second time.
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    bool ok() const { return ok_; }
    posix_spawn_file_actions_t* actions() { return &actions_; }
    posix_spawnattr_t* attr() { return &attr_; }

private:
    bool ok_ = false;
    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attr_;
};

}  // namespace

void ignore_sigpipe() {
    static std::once_flag once;
    std::call_once(once, [] { ::signal(SIGPIPE, SIG_IGN); });
}

std::expected<ChildProcess, std::string> ChildProcess::spawn(const std::filesystem::path& program,
                                                             const std::vector<std::string>& argv) {
    ignore_sigpipe();
    auto input = make_pipe();
    if (!input) return std::unexpected(input.error());
    auto output = make_pipe();
    if (!output) return std::unexpected(output.error());
    // make_pipe returns the read end first, so the child takes the first end of the input pipe and
    // the second end of the output pipe.
    auto& [child_stdin, our_stdin] = *input;
    auto& [our_stdout, child_stdout] = *output;

    SpawnSetup setup;
    if (!setup.ok()) return std::unexpected(std::string("posix_spawn set-up failed"));
    // These calls return the error number instead of setting errno. Once rc is non-zero the
    // remaining steps are skipped, and the first error is the one reported.
    int rc = ::posix_spawn_file_actions_adddup2(setup.actions(), child_stdin.get(), 0);
    if (rc == 0) rc = ::posix_spawn_file_actions_adddup2(setup.actions(), child_stdout.get(), 1);
    if (rc == 0) rc = ::posix_spawn_file_actions_addopen(setup.actions(), 2, "/dev/null", O_WRONLY, 0);
    // Descriptors that other parts of the program opened without close-on-exec stay behind too.
    if (rc == 0) rc = ::posix_spawn_file_actions_addclosefrom_np(setup.actions(), 3);

    sigset_t defaults;
    sigfillset(&defaults);
    sigset_t empty_mask;
    sigemptyset(&empty_mask);
    if (rc == 0)
        rc = ::posix_spawnattr_setflags(
            setup.attr(), POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    // Group 0 means a new group whose id equals the child's pid; kill_group_and_wait relies on
    // that when it signals -pid_.
    if (rc == 0) rc = ::posix_spawnattr_setpgroup(setup.attr(), 0);
    // Our ignored SIGPIPE and any thread's blocked signals must not carry over into the child.
    if (rc == 0) rc = ::posix_spawnattr_setsigdefault(setup.attr(), &defaults);
    if (rc == 0) rc = ::posix_spawnattr_setsigmask(setup.attr(), &empty_mask);
    if (rc != 0) return std::unexpected(std::string(std::strerror(rc)));

    // The entries point into the strings of argv, which must stay unchanged until posix_spawn
    // returns. The extra slot holds the null pointer that ends the list.
    std::vector<char*> c_argv;
    c_argv.reserve(argv.size() + 1);
    for (const auto& a : argv) c_argv.push_back(const_cast<char*>(a.c_str()));
    c_argv.push_back(nullptr);

    pid_t pid = -1;
    rc = ::posix_spawn(&pid, program.c_str(), setup.actions(), setup.attr(), c_argv.data(), environ);
    if (rc != 0) return std::unexpected(std::string(std::strerror(rc)));

    // Our copies of the child's ends must go: an open write end would keep read_line from ever
    // seeing the end of the stream, and an open read end would keep writes from failing after the
    // child is gone.
    child_stdin.reset();
    child_stdout.reset();
    ::fcntl(our_stdin.get(), F_SETFL, ::fcntl(our_stdin.get(), F_GETFL) | O_NONBLOCK);
    ::fcntl(our_stdout.get(), F_SETFL, ::fcntl(our_stdout.get(), F_GETFL) | O_NONBLOCK);
    return ChildProcess(pid, std::move(our_stdin), std::move(our_stdout));
}

// The source's pid becomes -1, so its destructor does not kill the child that now belongs to this
// object.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      stdin_(std::move(other.stdin_)),
      stdout_(std::move(other.stdout_)) {}

bool ChildProcess::write_stdin(std::string_view bytes, std::chrono::steady_clock::time_point deadline) {
    while (!bytes.empty()) {
        if (!stdin_) return false;
        ssize_t n = ::write(stdin_.get(), bytes.data(), bytes.size());
        if (n > 0) {
            // A pipe may take only part of the data: if 4 of 10 bytes go in, the loop carries on
            // with the other 6.
            bytes.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The deadline is consulted only here, when the pipe is full; bytes the pipe accepts
            // at once are written even after it has passed.
            if (!wait_ready(stdin_.get(), POLLOUT, deadline)) return false;
            continue;
        }
        return false;
    }
    return true;
}

std::optional<std::string> ChildProcess::read_line(std::chrono::steady_clock::time_point deadline,
                                                   std::size_t max_bytes) {
    if (!stdout_) return std::nullopt;
    std::string line;
    char buffer[8192];
    for (;;) {
        ssize_t n = ::read(stdout_.get(), buffer, sizeof buffer);
        if (n > 0) {
            std::string_view chunk(buffer, static_cast<std::size_t>(n));
            auto newline = chunk.find('\n');
            if (newline != std::string_view::npos) chunk = chunk.substr(0, newline + 1);
            // Checked before appending, so the line never holds more than max_bytes; the line feed
            // counts towards the limit.
            if (line.size() + chunk.size() > max_bytes) return std::nullopt;
            line.append(chunk);
            if (newline != std::string_view::npos) return line;
            // A child that keeps sending without a line feed would never reach wait_ready, so the
            // deadline is tested here as well.
            if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
            continue;
        }
        if (n == 0) return line.empty() ? std::nullopt : std::optional(line);
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return std::nullopt;
        if (!wait_ready(stdout_.get(), POLLIN, deadline)) return std::nullopt;
    }
}

void ChildProcess::kill_group_and_wait() {
    stdin_.reset();
    stdout_.reset();
    // Guards the negation below: -1 would turn into a signal to process 1, and 0 would address our
    // own group.
    if (pid_ <= 0) return;
    ::kill(-pid_, SIGKILL);
    int status = 0;
    // Blocks until the child has ended and is reaped; a signal that interrupts the wait only
    // restarts it.
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    // Once reaped, the number may be given to another process, so a later call must not signal it.
    pid_ = -1;
}

}  // namespace kestrow::platform
