// The probe stubs on their own, and the AI-access status check run against each of them.
// Each test runs copies of the built stubs from its own folder, so the files they leave beside
// themselves belong to that test alone.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <thread>

#include "diagnostics_test_support.h"
#include "mcp_status/probe.h"
#include "mcp_status/status_check.h"

namespace kestrow {
namespace {

namespace fs = std::filesystem;
namespace mcp = mcp_status;
using nlohmann::json;
using namespace std::chrono_literals;

const fs::path kBuiltStubs = KESTROW_PROBE_STUB_DIR;
// Compared byte for byte, so the sorted keys, the id 1 and the closing newline all matter.
const std::string kAnswerLine =
    R"({"id":1,"jsonrpc":"2.0","result":{"capabilities":{},"protocolVersion":"2024-11-05",)"
    R"("serverInfo":{"name":"probe-stub","version":"0.0.0"}}})"
    "\n";

// Reads the process state from /proc, where the line has the form "12 (name) S ...": the state
// letter sits two characters after the start of ") ". The search takes the first match, which
// suits the stubs because their names contain no parenthesis. A zombie (Z) or dead (X) process
// counts as not running.
bool running(pid_t pid) {
    std::string stat = test::read_file("/proc/" + std::to_string(pid) + "/stat");
    if (stat.empty()) return false;
    auto state = stat.find(") ");
    return state != std::string::npos && stat[state + 2] != 'Z' && stat[state + 2] != 'X';
}

std::vector<fs::path> request_logs(const fs::path& folder) {
    std::vector<fs::path> logs;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().string().ends_with(".requests.jsonl")) logs.push_back(entry.path());
    }
    // A directory iterator gives entries in no fixed order, so sorting makes the result
    // comparable.
    std::sort(logs.begin(), logs.end());
    return logs;
}

// Gives each test a temporary home with a bin folder for stub copies. A test installs a stub, then
// either runs it directly with run or names it in the settings and lets the status check start it;
// afterwards it reads the files the stub left beside itself.
class StubTest : public ::testing::Test {
protected:
    // home_ is already built when this body runs. Creating bin here lets request_logs list it
    // before a stub has been installed.
    StubTest() { fs::create_directories(bin()); }

    fs::path bin() const { return home_.root() / "bin"; }
    fs::path install(const std::string& name, const fs::path& folder) const {
        fs::create_directories(folder);
        fs::copy_file(kBuiltStubs / name, folder / name, fs::copy_options::overwrite_existing);
        return folder / name;
    }
    fs::path install(const std::string& name) const { return install(name, bin()); }

    struct Run {
        // The exit code, or -1 when the process did not exit normally, for example because a
        // signal ended it.
        int status;
        std::string output;
    };
    // Runs the stub through the shell with its input and output redirected to files, and returns
    // once it has ended. Single quotes guard the paths against spaces, so a path must not contain
    // a single quote itself. Both files are reused by the next call.
    Run run(const fs::path& stub, const std::string& input) const {
        test::write_file(home_.root() / "stdin", input);
        const std::string command = "'" + stub.string() + "' < '" + (home_.root() / "stdin").string() +
                                    "' > '" + (home_.root() / "stdout").string() + "'";
        int raw = std::system(command.c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, test::read_file(home_.root() / "stdout")};
    }
    // Works on a copy because replace_extension changes the path in place. Stub names have no dot,
    // so the suffix is simply added: probe-stub-answer becomes probe-stub-answer.pid. If the file
    // is missing or empty, stoi throws and the test fails.
    static pid_t pid_of(const fs::path& stub) {
        fs::path pid_file = stub;
        return std::stoi(test::read_file(pid_file.replace_extension("pid")));
    }
    static json env_of(const fs::path& stub) {
        fs::path env_file = stub;
        return json::parse(test::read_file(env_file.replace_extension("env.json")));
    }

    // Writes the desktop app's settings with one server entry that points at the stub, replacing
    // any entry from an earlier call. This must happen before the status check, which finds the
    // command to start through these settings.
    void name_in_settings(const fs::path& command) const {
        test::write_file(
            home_.config() / "Claude" / "claude_desktop_config.json",
            json({{"mcpServers", {{"kestrow", {{"command", command.string()}, {"args", json::array()}}}}}})
                .dump());
    }
    // Starts from the system's own inputs and swaps the verifier alone, so the rest of the check
    // runs as it does in the program.
    mcp::StatusInputs inputs(platform::CodeTrustVerifier verifier) const {
        auto in = mcp::system_status_inputs();
        in.verifier = std::move(verifier);
        return in;
    }
    // Accepts any path, so that the outcome does not depend on who owns the copied stubs and the
    // check goes on to start them.
    static platform::CodeTrustVerifier trust_all() {
        return [](const fs::path&) { return platform::TrustStatus::Trusted; };
    }

    test::TempHome home_;
};

TEST_F(StubTest, TheThreeDeliverablesSitInTheBuildFolderRoot) {
    for (const char* name : {"probe-stub-hang", "probe-stub-env", "probe-stub-answer"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(fs::is_regular_file(kBuiltStubs / name));
        EXPECT_EQ(::access((kBuiltStubs / name).c_str(), X_OK), 0);
    }
}

TEST_F(StubTest, AnswersTheProbeRequestAndLogsIt) {
    const auto stub = install("probe-stub-answer");
    auto result = run(stub, std::string(mcp::kInitializeRequest));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, kAnswerLine);
    const pid_t pid = pid_of(stub);
    const auto log = bin() / ("probe-stub-answer." + std::to_string(pid) + ".requests.jsonl");
    // Exactly one log, with the process id in its name, so later starts do not write over it.
    EXPECT_EQ(request_logs(bin()), std::vector<fs::path>{log});
    // This equality needs the request to be a single line ending in a newline, since the stub
    // trims the line it reads and logs it with one newline added.
    EXPECT_EQ(test::read_file(log), mcp::kInitializeRequest);
    EXPECT_TRUE(env_of(stub).is_object());
}

// Pins the line protocol: an initialize request is answered with its id repeated in whatever JSON
// type it had, or null when absent. Any other line is logged but gets no answer, and empty input
// leaves no log at all. The exit status is 0 in each case.
TEST_F(StubTest, AnswersAndSilences) {
    struct Row {
        const char* label;
        std::string input;
        std::string output;
        std::string logged;  // empty: no log file
    };
    const Row rows[] = {
        {"text id",
         R"({"jsonrpc":"2.0","id":"abc","method":"initialize"})"
         "\n",
         R"({"id":"abc","jsonrpc":"2.0","result":{"capabilities":{},"protocolVersion":"2024-11-05","serverInfo":{"name":"probe-stub","version":"0.0.0"}}})"
         "\n",
         R"({"jsonrpc":"2.0","id":"abc","method":"initialize"})"
         "\n"},
        {"no id", R"({"method":"initialize"})",
         R"({"id":null,"jsonrpc":"2.0","result":{"capabilities":{},"protocolVersion":"2024-11-05","serverInfo":{"name":"probe-stub","version":"0.0.0"}}})"
         "\n",
         R"({"method":"initialize"})"
         "\n"},
        {"white space around the line", " \t{\"id\":{\"n\":[1]},\"method\":\"initialize\"} \r\n",
         R"({"id":{"n":[1]},"jsonrpc":"2.0","result":{"capabilities":{},"protocolVersion":"2024-11-05","serverInfo":{"name":"probe-stub","version":"0.0.0"}}})"
         "\n",
         "{\"id\":{\"n\":[1]},\"method\":\"initialize\"}\n"},
        {"another method",
         R"({"id":2,"method":"tools/list"})"
         "\n",
         "",
         R"({"id":2,"method":"tools/list"})"
         "\n"},
        {"not JSON", "hello there\n", "", "hello there\n"},
        {"only the first line is read", "not json\n{\"id\":1,\"method\":\"initialize\"}\n", "", "not json\n"},
        {"empty input", "", "", ""},
    };
    // Uses the env stub, whereas the test above ran the answering one, so both are held to the
    // same answer format.
    const auto stub = install("probe-stub-env");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        // Each start adds a log under its own process id, so the previous row's log has to go
        // before the count below can be 1.
        for (const auto& log : request_logs(bin())) fs::remove(log);
        auto result = run(stub, row.input);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.output, row.output);
        auto logs = request_logs(bin());
        if (row.logged.empty()) {
            EXPECT_TRUE(logs.empty());
        } else {
            // Fatal, because logs[0] is read next.
            ASSERT_EQ(logs.size(), 1u);
            EXPECT_EQ(test::read_file(logs[0]), row.logged);
        }
        EXPECT_GT(pid_of(stub), 0) << "the process-id file is written on every start";
    }
}

TEST_F(StubTest, TwoStartsLeaveOnePidFileAndTwoLogs) {
    const auto stub = install("probe-stub-answer");
    run(stub, std::string(mcp::kInitializeRequest));
    // Has to be read before the second run, which overwrites the one process-id file. The logs
    // carry the id in their names, so both remain.
    const pid_t first = pid_of(stub);
    run(stub, std::string(mcp::kInitializeRequest));
    const pid_t second = pid_of(stub);
    EXPECT_NE(first, second);
    EXPECT_EQ(request_logs(bin()).size(), 2u);
    EXPECT_TRUE(fs::exists(bin() / ("probe-stub-answer." + std::to_string(first) + ".requests.jsonl")));
    EXPECT_TRUE(fs::exists(bin() / ("probe-stub-answer." + std::to_string(second) + ".requests.jsonl")));
}

TEST_F(StubTest, StatusCheckAgainstTheAnsweringStub) {
    const auto stub = install("probe-stub-answer");
    name_in_settings(stub);
    auto status = mcp::check_ai_access_status(inputs(trust_all()));
    // The result lists three checks in order. The tests below show that the second covers where
    // the program lies and whether it is trusted, and the third whether it answers.
    EXPECT_EQ(mcp::to_json(status).dump(),
              R"({"checks":[{"state":"holds"},{"state":"holds"},{"state":"holds"}]})");
    const pid_t pid = pid_of(stub);
    // By the time the check returns, the process it started must have ended.
    EXPECT_FALSE(running(pid));
    EXPECT_EQ(test::read_file(bin() / ("probe-stub-answer." + std::to_string(pid) + ".requests.jsonl")),
              mcp::kInitializeRequest);
}

TEST_F(StubTest, StatusCheckAgainstTheEnvStubRecordsWhatItWasGiven) {
    const auto stub = install("probe-stub-env");
    name_in_settings(stub);
    // Must be set before the check starts the stub and stay in scope until it has. The em dash,
    // three bytes in UTF-8, shows that text beyond ASCII reaches the child unchanged.
    test::ScopedEnv marker("KESTROW_TEST_MARKER", "marker \xE2\x80\x94 value");
    auto status = mcp::check_ai_access_status(inputs(trust_all()));
    EXPECT_EQ(mcp::to_json(status).dump(),
              R"({"checks":[{"state":"holds"},{"state":"holds"},{"state":"holds"}]})");
    auto env = env_of(stub);
    EXPECT_EQ(env["KESTROW_TEST_MARKER"], "marker \xE2\x80\x94 value")
        << "the child runs in the program's environment";
    // The child sees the temporary home, not that of the person running the tests.
    EXPECT_EQ(env["HOME"], home_.home().string());
    EXPECT_EQ(test::read_file(bin() / ("probe-stub-env." + std::to_string(pid_of(stub)) + ".requests.jsonl")),
              mcp::kInitializeRequest);
}

TEST_F(StubTest, StatusCheckAgainstTheHangingStubIsCutAtThreeSeconds) {
    const auto stub = install("probe-stub-hang");
    name_in_settings(stub);
    // A steady clock, since a change of the system time during the wait would distort the
    // measurement.
    const auto started = std::chrono::steady_clock::now();
    auto status = mcp::check_ai_access_status(inputs(trust_all()));
    const auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(
        mcp::to_json(status).dump(),
        R"({"checks":[{"state":"holds"},{"state":"holds"},{"state":"doesnt-hold","detail":"Kestrow's AI access didn't answer when we tried it."}]})");
    // The lower bound shows that the check really waited for an answer and did not fail at once;
    // the upper one leaves slow machines ample room yet still catches a wait that is never cut.
    EXPECT_GE(waited, 3s);
    EXPECT_LT(waited, 20s);
    // The hanging stub writes its process-id file at the start, so the id is known even though it
    // never answers.
    const pid_t pid = pid_of(stub);
    EXPECT_FALSE(running(pid)) << "no process is left behind";
    EXPECT_TRUE(env_of(stub).is_object());
    EXPECT_TRUE(request_logs(bin()).empty()) << "the hanging build never reads";
}

TEST_F(StubTest, ARefusedOrUntrustedStubIsNeverStarted) {
    struct Row {
        const char* label;
        fs::path folder;
        platform::CodeTrustVerifier verifier;
        std::string second_check;
    };
    // A raw string does not interpret escapes, so the em dash stands in an ordinary literal
    // between two raw ones.
    const std::string refused =
        R"({"state":"doesnt-hold","detail":"Part of what your AI app needs in order to start Kestrow is somewhere Kestrow won't start things from )"
        "\xE2\x80\x94"
        R"( your Downloads folder, or a folder used for temporary files."})";
    const std::string untrusted =
        R"({"state":"doesnt-hold","detail":"We couldn't confirm that what your AI app needs in order to start Kestrow can be trusted to run."})";
    // The first two rows are refused for their folder even though the verifier accepts everything,
    // so the place counts separately from trust. The last two lie under bin, where the place is
    // accepted and the verifier decides.
    const Row rows[] = {
        {"in the temporary folder", home_.tmp() / "stubs", trust_all(), refused},
        {"in Downloads", home_.home() / "Downloads", trust_all(), refused},
        {"untrusted by the verifier", bin() / "untrusted",
         [](const fs::path&) { return platform::TrustStatus::NotOwnedByRoot; }, untrusted},
        // The real rule on a folder that others may write to.
        {"untrusted by the ownership rule", bin() / "group-writable", platform::root_owned_trust, untrusted},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        const auto stub = install("probe-stub-answer", row.folder);
        // Comes after install, which creates the folder. Mode 0775 gives the group write access,
        // which is what the ownership rule has to object to in the last row.
        fs::permissions(row.folder, fs::perms(0775));
        name_in_settings(stub);
        auto status = mcp::check_ai_access_status(inputs(row.verifier));
        EXPECT_EQ(mcp::to_json(status).dump(),
                  R"({"checks":[{"state":"holds"},)" + row.second_check + R"(,{"state":"not-checked"}]})");
        // A stub writes this file whenever it starts, so its absence shows that nothing was run.
        EXPECT_FALSE(fs::exists(row.folder / "probe-stub-answer.pid"));
    }
}

}  // namespace
}  // namespace kestrow
