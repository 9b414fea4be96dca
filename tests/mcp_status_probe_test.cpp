// The handshake probe and the child process under it: what the child gets, what counts as an
// answer, and that nothing is left running afterwards.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <thread>

#include "diagnostics_test_support.h"
#include "mcp_status/probe.h"
#include "platform/child_process.h"

namespace kestrow {
namespace {

namespace fs = std::filesystem;
namespace mcp = mcp_status;
using namespace std::chrono_literals;

// An AccessCheck is a variant, and a check that fails is an alternative other than Holds. These
// tests look at that distinction and leave the reason aside.
bool holds(const mcp::AccessCheck& check) { return std::holds_alternative<mcp::Holds>(check); }

// Gone, or a zombie waiting for whoever adopted it: either way not running.
bool running(pid_t pid) {
    // The state letter follows the name in parentheses: in "123 (sleep) S 1" the search finds ") "
    // and the S lies two characters on. Once the process is reaped there is no such file to read,
    // and the empty text means gone.
    std::string stat = test::read_file("/proc/" + std::to_string(pid) + "/stat");
    if (stat.empty()) return false;
    auto state = stat.find(") ");
    return state != std::string::npos && stat[state + 2] != 'Z' && stat[state + 2] != 'X';
}

// Plays the tool server with small shell scripts. probe writes the body to server.sh, replacing
// the one before, and hands that to the real probe; what a script leaves on disk lands in the same
// temporary folder, where the test reads it back through file().
class ProbeTest : public ::testing::Test {
protected:
    // A child that runs `body` under /bin/sh.
    mcp::AccessCheck probe(const std::string& body, std::chrono::milliseconds timeout = 2s) {
        const auto script = dir_.path() / "server.sh";
        test::write_file(script, body);
        // The script is an operand of sh, so it needs no execute bit and its text needs no second
        // layer of quoting.
        return mcp::probe_tool_server("/bin/sh", "sh", {script.string()}, timeout);
    }
    fs::path file(const char* name) const { return dir_.path() / name; }

    test::TempDir dir_;
};

TEST_F(ProbeTest, WhatCountsAsAnAnswer) {
    // A row that leaves out the deadline gets one second, which also bounds how long the row that
    // falls silent holds up the test.
    struct Row {
        const char* label;
        std::string body;
        bool holds;
        // A megabyte through the pipe takes its time under the sanitizers.
        std::chrono::seconds deadline = 1s;
    };
    // The raw strings keep the backslashes, so it is the shell's printf that turns \n and \377
    // into bytes. The two long rows put spaces before a 12-character object and its line feed:
    // 1,100,013 bytes is over the cap of 1,048,576, while 1,000,013 bytes is under it and is
    // trimmed to a good answer.
    const Row rows[] = {
        {"an answer with a result", R"(printf '{"jsonrpc":"2.0","id":1,"result":{}}\n')", true},
        {"a result of null", R"(printf '{"jsonrpc":"2.0","id":1,"result":null}\n')", true},
        {"a carriage return and line feed", R"(printf '{"result":1}\r\n')", true},
        {"no final line feed, then exit", R"(printf '{"result":1}')", true},
        {"only the first line counts", R"(printf '{"result":1}\nnot json\n')", true},
        {"an error answer", R"(printf '{"jsonrpc":"2.0","id":1,"error":{"code":-32600,"message":"x"}}\n')",
         false},
        {"a log line first", R"(printf 'starting up\n{"result":1}\n')", false},
        {"not an object", R"(printf '[{"result":1}]\n')", false},
        {"not UTF-8", R"(printf '{"result":"\377"}\n')", false},
        {"a byte-order mark", R"(printf '\357\273\277{"result":1}\n')", false},
        {"exits without output", "exit 0", false},
        {"writes only to standard error", R"(printf '{"result":1}\n' >&2)", false},
        {"half a line, then silence", R"(printf '{"result":'; sleep 30)", false},
        // Valid JSON after trimming, but the line is over the cap.
        {"a line over 1 MiB", R"(head -c 1100000 /dev/zero | tr '\0' ' '; printf '{"result":1}\n')", false,
         10s},
        {"a line just under the cap", R"(head -c 1000000 /dev/zero | tr '\0' ' '; printf '{"result":1}\n')",
         true, 10s},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(holds(probe(row.body, row.deadline)), row.holds);
    }
}

TEST_F(ProbeTest, TheChildReadsExactlyTheRequestLine) {
    // cat returns at end of input, so the answer is printed only after the probe has closed the
    // child's standard input. Were the pipe left open, cat would wait until the deadline and the
    // check would fail.
    auto check = probe("cat > '" + file("request").string() + "'; printf '{\"result\":1}\\n'");
    EXPECT_TRUE(holds(check));
    EXPECT_EQ(test::read_file(file("request")), mcp::kInitializeRequest);
    EXPECT_EQ(mcp::kInitializeRequest.back(), '\n');
    EXPECT_EQ(mcp::kInitializeRequest.find('\r'), std::string_view::npos);
}

TEST_F(ProbeTest, AProgramThatCannotStartDoesNotHold) {
    // The content is a valid script, so the mode 0644 set next is what stops the start. Without an
    // execute bit even root cannot run it.
    test::write_file(file("not-executable"), "#!/bin/sh\n");
    ::chmod(file("not-executable").c_str(), 0644);
    EXPECT_FALSE(holds(mcp::probe_tool_server(file("not-executable"), "x", {})));
    EXPECT_FALSE(holds(mcp::probe_tool_server(file("absent"), "x", {})));
}

TEST_F(ProbeTest, TheWholeProcessGroupIsEndedAfterAGoodAnswer) {
    // The server leaves a helper behind in its group, then answers.
    auto check =
        probe("sleep 60 & echo $! > '" + file("helper").string() + "'; printf '{\"result\":1}\\n'; wait");
    EXPECT_TRUE(holds(check));
    // The shell writes this file before it prints the answer, so the number is complete by the
    // time the probe returns. stoi stops at the line feed.
    const pid_t helper = std::stoi(test::read_file(file("helper")));
    // The helper is the shell's child and not ours, so we cannot wait for it and have to poll: 200
    // rounds of 10 ms give it about two seconds to disappear.
    for (int i = 0; i < 200 && running(helper); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(running(helper));
}

TEST_F(ProbeTest, ASilentServerIsCutOffAtTheDeadline) {
    const auto started = std::chrono::steady_clock::now();
    // exec keeps the process id, so the number written by echo $$ is that of the sleeper itself.
    auto check = probe("echo $$ > '" + file("pid").string() + "'; exec sleep 60", 500ms);
    const auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_FALSE(holds(check));
    // The lower bound catches a probe that gives up early; the upper one is wide enough for a slow
    // machine yet well short of the sleeper's 60 seconds.
    EXPECT_GE(waited, 500ms);
    EXPECT_LT(waited, 30s) << "the 60-second sleeper was not waited for";
    // No polling here, unlike for the helper above: the direct child has to be gone by the time
    // the probe returns.
    EXPECT_FALSE(running(std::stoi(test::read_file(file("pid")))));
}

TEST_F(ProbeTest, JudgeAnswerTrimsUnicodeWhiteSpace) {
    // An em space, a no-break space and an ideographic space surround the object along with ASCII
    // blanks. The result 0 also shows that a result has to be present, not truthy.
    EXPECT_TRUE(holds(mcp::judge_answer("\xE2\x80\x83\t {\"result\":0} \xC2\xA0\xE3\x80\x80\r\n")));
    EXPECT_FALSE(holds(mcp::judge_answer(std::nullopt)));
    EXPECT_FALSE(holds(mcp::judge_answer("")));
    EXPECT_FALSE(holds(mcp::judge_answer("{\"result\":0} x")));
}

TEST(ChildProcessTest, TheChildGetsThreePipesItsOwnGroupAndDefaultSignals) {
    test::TempDir dir;
    // A descriptor of ours without close-on-exec must still stay behind.
    platform::UniqueFd leaked(::open("/dev/null", O_RDONLY));
    ASSERT_TRUE(leaked);
    const auto out = dir.path() / "report";
    // The report has four lines: whether the descriptor is open, the shell's process id with its
    // group (field 5 of stat), the mask of ignored signals, and the target of descriptor 2. "done"
    // goes to the pipe last, so reading it means the report is complete.
    const std::string script = "fd=" + std::to_string(leaked.get()) +
                               "\n"
                               "if [ -e /proc/$$/fd/$fd ]; then echo leaked; else echo closed; fi > '" +
                               out.string() +
                               "'\n"
                               "echo $$ $(cut -d' ' -f5 /proc/$$/stat) >> '" +
                               out.string() +
                               "'\n"
                               "grep SigIgn /proc/$$/status | cut -f2 >> '" +
                               out.string() +
                               "'\n"
                               "readlink /proc/$$/fd/2 >> '" +
                               out.string() +
                               "'\n"
                               "echo done\n";
    test::write_file(dir.path() / "child.sh", script);

    auto child = platform::ChildProcess::spawn("/bin/sh", {"sh", (dir.path() / "child.sh").string()});
    ASSERT_TRUE(child.has_value()) << child.error();
    child->close_stdin();
    auto line = child->read_line(std::chrono::steady_clock::now() + 10s, 1024);
    // The returned line keeps its line feed.
    ASSERT_EQ(line, std::optional<std::string>("done\n"));
    const pid_t pid = child->pid();
    child->kill_group_and_wait();

    std::istringstream report(test::read_file(out));
    std::string fd_state, pgid, ignored, stderr_target;
    pid_t reported_pid = 0;
    // Splitting on white space gives five values from the four lines, since the second line holds
    // two.
    report >> fd_state >> reported_pid >> pgid >> ignored >> stderr_target;
    EXPECT_EQ(fd_state, "closed");
    EXPECT_EQ(reported_pid, pid);
    EXPECT_EQ(pgid, std::to_string(pid)) << "the child leads its own process group";
    // Killing the child's group must not reach the test program, so the two groups have to differ.
    EXPECT_NE(std::stol(pgid), static_cast<long>(::getpgrp()));
    // The mask is hexadecimal, and signal n is bit n - 1. Ignored signals stay ignored across
    // exec, so the bit would be set here if a parent that ignores SIGPIPE did not have it reset
    // for the child.
    EXPECT_EQ(std::stoull(ignored, nullptr, 16) & (1ull << (SIGPIPE - 1)), 0u)
        << "SIGPIPE is back to its default";
    EXPECT_EQ(stderr_target, "/dev/null");
}

TEST(ChildProcessTest, AClosedPipeDoesNotEndTheProgram) {
    // Without this the write below would raise SIGPIPE and end the test program instead of
    // returning -1.
    platform::ignore_sigpipe();
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
    errno = 0;
    EXPECT_EQ(::write(fds[1], "x", 1), -1);
    EXPECT_EQ(errno, EPIPE);
    ::close(fds[1]);

    // The same through a child that has already gone.
    auto child = platform::ChildProcess::spawn("/bin/sh", {"sh", "-c", "exec 0<&-; exit 0"});
    ASSERT_TRUE(child.has_value());
    // WNOWAIT leaves the child as a zombie, so its id stays taken and the reaping is left to
    // ChildProcess.
    siginfo_t info{};
    ::waitid(P_PID, static_cast<id_t>(child->pid()), &info, WEXITED | WNOWAIT);  // gone, not yet reaped
    // 131,072 bytes are more than a Linux pipe holds by default, so the write could not succeed by
    // merely filling the buffer.
    EXPECT_FALSE(child->write_stdin(std::string(1 << 17, 'x'), std::chrono::steady_clock::now() + 5s));
}

TEST(ChildProcessTest, ReadLineStopsAtTheCap) {
    // Ten digits and the line feed make 11 bytes, one over the cap of 10. The second child sends
    // nine digits and the line feed, which fits exactly, so the cap includes the line feed.
    auto child = platform::ChildProcess::spawn("/bin/sh", {"sh", "-c", "printf '0123456789\\n'"});
    ASSERT_TRUE(child.has_value());
    EXPECT_EQ(child->read_line(std::chrono::steady_clock::now() + 5s, 10), std::nullopt);
    auto exact = platform::ChildProcess::spawn("/bin/sh", {"sh", "-c", "printf '012345678\\n'"});
    ASSERT_TRUE(exact.has_value());
    EXPECT_EQ(exact->read_line(std::chrono::steady_clock::now() + 5s, 10),
              std::optional<std::string>("012345678\n"));
}

}  // namespace
}  // namespace kestrow
