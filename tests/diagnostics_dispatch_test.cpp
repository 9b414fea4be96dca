// The twelve diagnostics and AI-access commands through the real dispatcher, in a temporary home.

#include <gtest/gtest.h>

#include <future>
#include <nlohmann/json.hpp>

#include "app/dispatcher.h"
#include "app/json_reader.h"
#include "app/window_events.h"
#include "diagnostics/analytics.h"
#include "diagnostics/bug_report.h"
#include "diagnostics/build_settings.h"
#include "diagnostics_test_support.h"
#include "platform/known_folders.h"

namespace kestrow {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Sends commands by name, with their arguments as JSON text, the way a window would, and compares
// the JSON text of the reply. The commands work on files below the temporary home, and data()
// gives the tests the same folder for looking at those files directly.
class DispatchTest : public ::testing::Test {
protected:
    DispatchTest() {
        // The folder is looked up at each call and not stored, so a test can change the
        // environment after the fixture is built and the commands will notice.
        app_.data_folder = [] { return platform::application_data_folder(); };
        context_.app = &app_;
        context_.window_label = "main";
    }

    // Turns a command that answers through a callback into a plain call. Duplicate keys found
    // while reading the arguments travel beside the parsed value, since the parsed JSON can't show
    // them.
    JsonReply invoke(const std::string& command, const std::string& args_json = "{}") {
        auto read = read_json_tracking_duplicates(args_json);
        EXPECT_TRUE(read.has_value()) << args_json;
        Invocation inv;
        inv.command = command;
        inv.args = read->value;
        inv.duplicates = read->duplicates;
        inv.context = context_;
        std::promise<JsonReply> promise;
        // The callback holds a reference to the local promise. That works because get() below
        // keeps this function from returning until the reply is in.
        inv.reply = [&promise](JsonReply reply) { promise.set_value(std::move(reply)); };
        auto future = promise.get_future();
        EXPECT_TRUE(invoke_handler(std::move(inv))) << command;
        return future.get();
    }
    fs::path data() const { return home_.data() / platform::kApplicationIdentifier; }

    test::TempHome home_;
    AppHandle app_;
    CommandContext context_;
};

// The steps share one data folder and depend on their order: a read shows what the writes above it
// left behind.
TEST_F(DispatchTest, DataFileCommands) {
    struct Step {
        const char* command;
        const char* args;
        bool ok;
        std::string reply;
    };
    // File contents come back as a JSON string, not as JSON of their own, so an outbox that was
    // never written reads as the quoted text "[]". The two findings show both accepted forms, an
    // object and an array of category and description, and the reply is the new finding's id.
    const Step steps[] = {
        {"get_crash_marker", "{}", true, "false"},
        {"read_outbox", "{}", true, R"("[]")"},
        {"read_diagnostic_log", "{}", true, R"("")"},
        {"set_crash_marker", "{}", true, "null"},
        // This process set it: not an unclean end of an earlier run.
        {"get_crash_marker", "{}", true, "false"},
        {"clear_crash_marker", "{}", true, "null"},
        {"get_crash_marker", "{}", true, "false"},
        {"write_outbox", R"({"bytes":"[{\"id\":\"r1\"}]"})", true, "null"},
        {"read_outbox", "{}", true, R"("[{\"id\":\"r1\"}]")"},
        {"write_diagnostic_log", R"({"bytes":"log text"})", true, "null"},
        {"read_diagnostic_log", "{}", true, R"("log text")"},
        {"append_dev_finding", R"({"finding":{"category":"ui","description":"d"}})", true, "1"},
        {"append_dev_finding", R"({"finding":["ui","second"]})", true, "2"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(std::string(step.command) + " " + step.args);
        auto reply = invoke(step.command, step.args);
        EXPECT_EQ(reply.ok, step.ok);
        EXPECT_EQ(reply.json, step.reply);
    }
    // On disk the text stands as it was before the quoting for the command.
    EXPECT_EQ(test::read_file(data() / "bug-report-outbox.json"), R"([{"id":"r1"}])");
    EXPECT_EQ(json::parse(test::read_file(data() / "dev-findings.json")).size(), 2u);
}

TEST_F(DispatchTest, AnUnknownDataFolderIsAnIoError) {
    // Both variables have to go: by the XDG rule an unset XDG_DATA_HOME falls back to a folder
    // below HOME.
    test::ScopedEnv no_data("XDG_DATA_HOME", std::nullopt);
    test::ScopedEnv no_home("HOME", std::nullopt);
    for (const char* command :
         {"set_crash_marker", "get_crash_marker", "clear_crash_marker", "read_outbox"}) {
        auto reply = invoke(command);
        EXPECT_FALSE(reply.ok) << command;
        EXPECT_EQ(reply.json, R"({"kind":"io","reason":"unknown path"})") << command;
    }
}

// A marker that outlives its process is later reported as an unclean end, so an ordinary close of
// the main window has to remove it.
TEST_F(DispatchTest, TheCloseHookRemovesTheCrashMarker) {
    ASSERT_TRUE(invoke("set_crash_marker").ok);
    on_main_window_event(context_, "main", WindowEventKind::CloseRequested);
    EXPECT_FALSE(fs::exists(data() / ".running"));
}

TEST_F(DispatchTest, SendersRefuseBeforeAnyRequest) {
    auto analytics = invoke("send_analytics_event",
                            R"({"args":{"event":"Task_created","distinctId":"i","properties":{}}})");
    EXPECT_FALSE(analytics.ok);
    EXPECT_EQ(analytics.json,
              R"({"kind":"invalid_event","reason":"unrecognized analytics event Task_created"})");
    // Here args is an array, read by position as payload and then event. The oversized report
    // below names the same two members in an object.
    auto bug = invoke("send_bug_report", R"({"args":[{"category":"bug"},"crash"]})");
    EXPECT_FALSE(bug.ok);
    EXPECT_EQ(bug.json,
              "{\"kind\":\"invalid_event\",\"reason\":\"unrecognized event crash \xE2\x80\x94 must be "
              "bug_report_submitted or app_crashed\"}");
    // The event name is a valid one this time, so it is the log of 1,000,000 characters that gets
    // the report refused, with `permanent` set.
    const json big = {
        {"args", {{"payload", {{"diagnostic_log", std::string(1'000'000, 'x')}}}, {"event", "app_crashed"}}}};
    auto oversized = invoke("send_bug_report", big.dump());
    EXPECT_FALSE(oversized.ok);
    EXPECT_EQ(json::parse(oversized.json)["kind"], "send_failed");
    EXPECT_EQ(json::parse(oversized.json)["permanent"], true);
}

TEST_F(DispatchTest, AiAccessCommands) {
    // The temporary home holds no settings file. The first check therefore fails, and the two
    // after it are reported as not checked.
    auto status = invoke("check_ai_access_status");
    EXPECT_TRUE(status.ok);
    EXPECT_EQ(
        status.json,
        R"({"checks":[{"state":"doesnt-hold","detail":"We didn't find a settings file where we looked for one."},)"
        R"({"state":"not-checked"},{"state":"not-checked"}]})");
    // The file name is accepted, and the one message names both pieces that couldn't be found.
    // Failures of this command are plain JSON strings, without the kind and reason of the others.
    auto start = invoke("get_mcp_start_command", R"({"dbFileName":"kestrow-beta.db"})");
    EXPECT_FALSE(start.ok);
    EXPECT_EQ(start.json,
              R"("get_mcp_start_command: could not resolve: node-runtime sidecar, index.js resource")");
    // A slash in the name is refused, and that failure is reported instead of the missing pieces
    // above.
    auto bad = invoke("get_mcp_start_command", R"({"dbFileName":"a/b.db"})");
    EXPECT_EQ(
        bad.json,
        R"("get_mcp_start_command: resolve_db failed: SourceUnreadable { reason: \"invalid backup filename\" }")");
}

}  // namespace
}  // namespace kestrow
