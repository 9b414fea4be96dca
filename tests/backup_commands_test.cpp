// The backup commands as the interface calls them: through the dispatcher, with JSON arguments and
// JSON replies, the shared states and the dialog services provided by the host.
#include <future>

#include "app/dispatcher.h"
#include "app/json_reader.h"
#include "backup/confirmation_state.h"
#include "backup/export_destinations.h"
#include "backup/names.h"
#include "backup_support.h"
#include "platform/known_folders.h"

namespace backup_test {
namespace {

using kestrow::JsonReply;

// Drives each backup command as a JSON request and compares the whole reply text. call() parses
// the arguments, builds an Invocation that points at this fixture's app handle, confirmations and
// export destinations, and waits for the one reply. Those states live as long as the fixture, so a
// token or a save-dialog pick obtained by one call can be used, or found spent, by a later one.
// The fake dialogs read answer and save_answer when they are invoked, so a test sets them before
// the call, and they record what they were asked. GoogleTest builds a new fixture for each test,
// so nothing carries over between tests.
class BackupCommands : public ::testing::Test {
protected:
    // Declared first, so it is built before the other members and destroyed after them.
    TempHome home;
    kestrow::AppHandle app;
    ConfirmationState confirmations;
    PendingExportDestinations destinations;
    // What the fake dialogs were asked and will answer.
    std::vector<kestrow::MessageDialogRequest> asked;
    // The second button is the affirmative one, so confirmations succeed unless a test changes
    // this.
    kestrow::DialogChoice answer = kestrow::DialogChoice::second_button;
    std::vector<kestrow::DialogFilter> filters_seen;
    // Empty stands for a save dialog that the user cancelled.
    std::optional<fs::path> save_answer;
    std::vector<fs::path> opened;

    void SetUp() override {
        fs::create_directories(home.backups());
        // The folder comes from the platform lookup, not from home directly. The expected paths
        // are built from home, so both must resolve to the same place.
        app.data_folder = [] { return kestrow::platform::application_data_folder(); };
        app.open_folder = [this](const fs::path& folder) -> std::expected<void, std::string> {
            opened.push_back(folder);
            return {};
        };
        app.ask_confirmation = [this](const kestrow::MessageDialogRequest& request)
            -> std::expected<kestrow::DialogChoice, kestrow::DialogFailure> {
            asked.push_back(request);
            return answer;
        };
        app.choose_save_path = [this](const std::string&, const std::vector<kestrow::DialogFilter>& filters)
            -> std::expected<std::optional<fs::path>, kestrow::DialogFailure> {
            filters_seen = filters;
            return save_answer;
        };
    }

    // Runs one command through invoke_handler and returns "ok <json>" or "err <json>".
    std::string call(const std::string& command, const std::string& args) {
        // The reader also reports duplicate keys, which a plain parsed value could no longer show;
        // they travel beside the arguments.
        auto read = kestrow::read_json_tracking_duplicates(args);
        EXPECT_TRUE(read) << args;
        kestrow::Invocation invocation;
        invocation.command = command;
        invocation.args = read->value;
        invocation.duplicates = read->duplicates;
        invocation.context.app = &app;
        invocation.context.window_label = "main";
        invocation.context.confirmations = &confirmations;
        invocation.context.export_destinations = &destinations;
        // A promise can only be moved, so the callback holds it through a shared pointer, which
        // keeps the callback copyable and the promise alive until the reply arrives.
        auto reply = std::make_shared<std::promise<JsonReply>>();
        auto future = reply->get_future();
        invocation.reply = [reply](JsonReply r) { reply->set_value(std::move(r)); };
        // True means only that the command was taken up. A command that fails still returns true
        // here and reports its error through r.ok and r.json.
        EXPECT_TRUE(kestrow::invoke_handler(std::move(invocation))) << command;
        // Blocks until the reply callback has run, so a command that never replied would hang the
        // test here.
        JsonReply r = future.get();
        return (r.ok ? "ok " : "err ") + r.json;
    }
    // A bare key and value without braces, to be spliced into a larger argument object; callers
    // add the braces and commas.
    std::string db() const { return std::string("\"dbName\":\"") + kDbName + "\""; }
    // Obtains a token by the same route as the page, through the confirmation dialog, so it
    // depends on answer being the second button. A declined dialog carries no token and yields an
    // empty string.
    std::string token_for(const std::string& action) {
        std::string reply =
            call("show_confirmation_dialog",
                 R"({"action":")" + action + R"(","title":"T","body":"B","affirmativeLabel":"Go"})");
        auto parsed = nlohmann::json::parse(reply.substr(3));
        return parsed.value("token", "");
    }
    std::string live() const { return home.live().string(); }
};

TEST_F(BackupCommands, BackupsListingAndSweep) {
    make_database(home.live());
    struct Case {
        std::string command;
        std::string args;
        std::string reply;
    };
    std::string backups = home.backups().string();
    // The rows run in order against one home, so their order matters: the listing is empty only
    // before the creates, and the inspect and verify rows read the auto backup made earlier. A
    // keepCount of 7 is accepted for auto backups while 6 falls below the floor and is refused
    // before anything is deleted.
    const std::vector<Case> cases = {
        {"list_backups", "{" + db() + "}", "ok []"},
        {"list_backups", R"({"dbName":"a\\b"})",
         R"(err {"kind":"source_unreadable","reason":"invalid backup filename"})"},
        {"create_backup", R"({"filename":"kestrow-auto-2026-01-02.db",)" + db() + "}",
         R"(ok {"success":true,"path":")" + backups + R"(/kestrow-auto-2026-01-02.db"})"},
        {"create_backup", R"({"filename":"kestrow-manual-2026-01-02-120000-trip.db",)" + db() + "}",
         R"(ok {"success":true,"path":")" + backups + R"(/kestrow-manual-2026-01-02-120000-trip.db"})"},
        {"create_backup", R"({"filename":"../x.db",)" + db() + "}",
         R"(err {"kind":"source_unreadable","reason":"invalid backup filename"})"},
        {"create_backup", R"({"filename":"kestrow-auto-2026-01-03.db","dbName":"other.db"})",
         R"(err {"kind":"source_unreadable","reason":"live database not found"})"},
        {"cleanup_old_backups", R"({"backupType":"auto","keepCount":7,)" + db() + "}",
         R"(ok {"deleted":[]})"},
        {"cleanup_old_backups", R"({"backupType":"auto","keepCount":6,)" + db() + "}",
         R"(err {"kind":"source_unreadable","reason":"keep_count 6 is below the retention floor for backup_type \"auto\""})"},
        {"check_database_integrity", "{" + db() + R"(,"mode":"full"})", R"(ok {"ok":true,"errors":[]})"},
        {"inspect_backup",
         R"({"sourcePath":"kestrow-auto-2026-01-02.db","allowExternal":false,)" + db() + "}",
         R"(ok {"sqliteValid":true,"migrations":["001_user_preferences","002_projects_and_domains","003_tasks"]})"},
        {"verify_restore_source",
         R"({"sourcePath":"kestrow-auto-2026-01-02.db","knownMigrations":["anything"],"allowExternal":false,)" +
             db() + "}",
         "ok null"},
        {"open_backup_folder", "{" + db() + "}", "ok null"},
    };
    for (const auto& c : cases) EXPECT_EQ(call(c.command, c.args), c.reply) << c.command << " " << c.args;
    std::string listed = call("list_backups", "{" + db() + "}");
    auto list = nlohmann::json::parse(listed.substr(3));
    // Only the two successful creates may leave a file; the refused names and the missing source
    // must not.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]["type"], "manual");
    // The time comes from the file name: the 120000 part becomes T12:00:00. The auto name has no
    // time part, so its createdAt is the date alone.
    EXPECT_EQ(list[0]["createdAt"], "2026-01-02T12:00:00");
    EXPECT_EQ(list[1]["createdAt"], "2026-01-02");
    EXPECT_EQ(opened, std::vector<fs::path>{home.backups()});
}

TEST_F(BackupCommands, TheDialogIssuesATokenOnlyForTheAffirmativeButton) {
    // The page may name its affirmative button like the other one; the position decides.
    answer = kestrow::DialogChoice::first_button;
    std::string args =
        R"({"action":"start_fresh","title":"Start over?","body":"All of it","affirmativeLabel":"Keep it"})";
    EXPECT_EQ(call("show_confirmation_dialog", args), R"(ok {"kind":"declined"})");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, "Start over?");
    EXPECT_EQ(asked[0].body, "All of it");
    // The second label is the one the page supplied. Here it equals the first, so a decision based
    // on the label text could not tell the buttons apart.
    EXPECT_EQ(asked[0].buttons, (std::array<std::string, 2>{"Keep it", "Keep it"}));
    EXPECT_EQ(asked[0].owner_window_label, "main");
    // Declining must leave no token behind that a later command could use.
    EXPECT_TRUE(confirmations.tokens.empty());

    // Closing the dialog without a choice counts as declining, not as an error.
    answer = kestrow::DialogChoice::dismissed;
    EXPECT_EQ(call("show_confirmation_dialog", args), R"(ok {"kind":"declined"})");

    answer = kestrow::DialogChoice::second_button;
    std::string accepted = call("show_confirmation_dialog", args);
    auto outcome = nlohmann::json::parse(accepted.substr(3));
    EXPECT_EQ(outcome["kind"], "accepted");
    EXPECT_EQ(outcome.begin().key(), "kind");
    EXPECT_EQ(outcome["token"].get<std::string>().size(), 16u);

    app.ask_confirmation = [](const kestrow::MessageDialogRequest&)
        -> std::expected<kestrow::DialogChoice, kestrow::DialogFailure> {
        // The failure text stays on the host side; the reply expected below carries only the kind.
        return std::unexpected(kestrow::DialogFailure{true, "gone"});
    };
    EXPECT_EQ(call("show_confirmation_dialog", args), R"(err {"kind":"confirmation_dialog_failed"})");
}

TEST_F(BackupCommands, TokensAreSingleUsePerActionAndSpentWhenTheCommandFails) {
    make_database(home.live());
    // Two tokens for different actions are outstanding at once, and using one must not disturb the
    // other.
    std::string fresh = token_for("start_fresh");
    std::string purge = token_for("purge_all_backups");
    const std::string refused =
        R"(err {"kind":"permission_denied","path":"confirmation missing or invalid"})";
    // Refused for another action.
    EXPECT_EQ(call("purge_all_backups", "{" + db() + R"(,"confirmationToken":")" + fresh + "\"}"), refused);
    // An argument error comes before the token, so it is not spent by it.
    EXPECT_EQ(call("start_fresh", R"({"confirmationToken":")" + fresh + "\"}").substr(0, 4), "err ");
    // Spent by a command that then fails.
    EXPECT_EQ(call("start_fresh", R"({"dbName":"LPT1","confirmationToken":")" + fresh + "\"}"),
              R"(err {"kind":"source_unreadable","reason":"reserved filename"})");
    // The same token with a valid name is now refused, which shows that the LPT1 attempt consumed
    // it before the name was rejected.
    EXPECT_EQ(call("start_fresh", "{" + db() + R"(,"confirmationToken":")" + fresh + "\"}"), refused);
    EXPECT_TRUE(fs::exists(home.live()));

    std::string again = token_for("start_fresh");
    // Starting fresh keeps the old database under the .damaged name instead of deleting it.
    EXPECT_EQ(call("start_fresh", "{" + db() + R"(,"confirmationToken":")" + again + "\"}"),
              R"(ok {"preservedPath":")" + live() + R"(.damaged"})");
    EXPECT_EQ(call("start_fresh", "{" + db() + R"(,"confirmationToken":")" + again + "\"}"), refused);
    // The purge token has survived every start_fresh call. The deleted list is empty because this
    // test creates no backups.
    EXPECT_EQ(call("purge_all_backups", "{" + db() + R"(,"confirmationToken":")" + purge + "\"}"),
              R"(ok {"deleted":[]})");

    // request_confirmation behaves the same wherever it is granted; the page is refused it by the
    // capability set before the dispatcher (the shell's tests cover that refusal).
    std::string issued = call("request_confirmation", R"({"action":"restore_backup"})");
    // The token differs from run to run, so only the length is compared: 3 for the prefix, 2
    // quotes and 16 characters make 21.
    EXPECT_EQ(issued.size(), std::string("ok \"0123456789abcdef\"").size());
    // Action names are matched with case, so the capital R makes this an unknown action.
    EXPECT_EQ(call("request_confirmation", R"({"action":"Restore_backup"})"), refused);
}

TEST_F(BackupCommands, RestoreAndResume) {
    // The labels tell the two databases apart, so the fingerprint can show which content ended up
    // in the live file.
    make_database(home.live(), {.label = "old"});
    make_database(home.backups() / "kestrow-auto-2026-01-02.db", {.label = "new"});
    // Left open after the last quote so that each call can append its token and the closing
    // characters.
    std::string args = R"({"sourcePath":"kestrow-auto-2026-01-02.db",)" + db() +
                       R"(,"safetyBackup":"does-not-exist.db","allowExternal":false,"confirmationToken":")";
    // safetyBackup is required, even though it is not consulted.
    std::string token = token_for("restore_backup");
    // The refusal comes before the token is consumed, which is why the next call can use the same
    // one.
    EXPECT_EQ(call("restore_backup", R"({"sourcePath":"kestrow-auto-2026-01-02.db",)" + db() +
                                         R"(,"allowExternal":false,"confirmationToken":")" + token + "\"}")
                  .substr(0, 4),
              "err ");
    EXPECT_EQ(call("restore_backup", args + token + "\"}"),
              R"(ok {"success":true,"path":")" + live() + "\"}");
    EXPECT_EQ(fingerprint(home.live()).substr(0, 4), "new/");
    // A completed restore must leave no marker, otherwise it would look interrupted.
    EXPECT_EQ(call("get_restoring_marker", "{" + db() + "}"), "ok null");
    // With nothing to resume, the command still succeeds and names the live database.
    EXPECT_EQ(call("resume_interrupted_restore", "{" + db() + "}"),
              R"(ok {"success":true,"path":")" + live() + "\"}");

    // The marker is unparseable on purpose. Reading it hands back the raw text as a JSON string,
    // while resuming has to understand it and so reports corruption.
    write_bytes(home.data() / ".restoring", "{broken");
    EXPECT_EQ(call("get_restoring_marker", "{" + db() + "}"), R"(ok "{broken")");
    EXPECT_EQ(call("resume_interrupted_restore", "{" + db() + "}"),
              R"(err {"kind":"marker_corrupted","raw_content_truncated":false})");
}

TEST_F(BackupCommands, PendingMarker) {
    // The marker below names this backup, so the file is put in place first.
    make_database(home.backups() / "kestrow-pre-update-v0.3.2-2026-01-02.db");
    std::string marker =
        R"({"marker_version":1,"backup_filename":"kestrow-pre-update-v0.3.2-2026-01-02.db","update_version":"0.3.2","created_at":"2026-01-02T10:00:00Z"})";
    EXPECT_EQ(call("get_pending_marker", "{" + db() + "}"), "ok null");
    // markerJson is a string that itself contains JSON, so dump() adds the outer quotes and
    // escapes the inner ones.
    EXPECT_EQ(
        call("write_pending_marker", "{" + db() + R"(,"markerJson":)" + nlohmann::json(marker).dump() + "}"),
        "ok null");
    // The marker comes back exactly as written, with no reordering or reformatting.
    EXPECT_EQ(call("get_pending_marker", "{" + db() + "}"), "ok " + nlohmann::json(marker).dump());
    // Valid JSON is not enough: an array is rejected as a corrupted marker.
    EXPECT_EQ(call("write_pending_marker", "{" + db() + R"(,"markerJson":"[]"})"),
              R"(err {"kind":"marker_corrupted","raw_content_truncated":false})");
    EXPECT_EQ(call("delete_pending_marker", "{" + db() + "}"), "ok null");
    // Deleting a marker that is already gone succeeds, so the caller need not check first.
    EXPECT_EQ(call("delete_pending_marker", "{" + db() + "}"), "ok null");
    EXPECT_EQ(call("get_pending_marker", "{" + db() + "}"), "ok null");
}

TEST_F(BackupCommands, ExportsNeedAFreshPickFromTheSaveDialog) {
    const std::string refused =
        R"(err {"kind":"permission_denied","path":"export destination not authorized by a completed save-dialog interaction"})";
    fs::path dest = home.root() / "notes.md";
    std::string export_args = R"({"destPath":")" + dest.string() + R"(","contents":"# Notes"})";
    // No pick has been made yet, so knowing a path does not authorize writing to it.
    EXPECT_EQ(call("export_text_file", export_args), refused);

    // Cancelling is a normal outcome and replies with null rather than an error.
    save_answer = std::nullopt;
    EXPECT_EQ(call("authorize_export_destination", R"({"defaultName":"notes.md","filters":[]})"), "ok null");
    save_answer = dest;
    EXPECT_EQ(
        call(
            "authorize_export_destination",
            R"({"defaultName":"notes.md","filters":[{"name":"Markdown","extensions":["md","markdown"]},["Text",["txt"]]]})"),
        "ok " + nlohmann::json(dest.string()).dump());
    // The two filters were sent in different shapes, one as an object and one as a name and
    // extensions pair; both must reach the dialog in the same form.
    ASSERT_EQ(filters_seen.size(), 2u);
    EXPECT_EQ(filters_seen[0].name, "Markdown");
    EXPECT_EQ(filters_seen[0].extensions, (std::vector<std::string>{"md", "markdown"}));
    EXPECT_EQ(filters_seen[1].name, "Text");
    EXPECT_EQ(call("export_text_file", export_args),
              R"(ok {"success":true,"path":")" + dest.string() + "\"}");
    EXPECT_EQ(read_bytes(dest), "# Notes");
    // The successful export used up the pick, so writing to the same path again needs another
    // dialog.
    EXPECT_EQ(call("export_text_file", export_args), refused);

    // A healthy live database is needed here so that the damaged-file export is refused for its
    // source.
    make_database(home.live());
    fs::path rescue = home.root() / "rescue.db";
    save_answer = rescue;
    call("authorize_export_destination", R"({"defaultName":"rescue.db","filters":[]})");
    EXPECT_EQ(call("export_damaged_file", "{" + db() + R"(,"destPath":")" + rescue.string() + "\"}"),
              R"(err {"kind":"permission_denied","path":"export refused: source database is not damaged"})");
    // The first attempt got as far as the source check and spent the pick, so the identical call
    // now fails on authorization instead.
    EXPECT_EQ(call("export_damaged_file", "{" + db() + R"(,"destPath":")" + rescue.string() + "\"}"),
              refused);

    // An empty callback stands for a host without a save dialog; the command must answer with an
    // error instead of calling it.
    app.choose_save_path = nullptr;
    EXPECT_EQ(call("authorize_export_destination", R"({"defaultName":"x","filters":[]})"),
              R"(err {"kind":"unknown","underlying":"save-dialog callback channel closed unexpectedly"})");
}

}  // namespace
}  // namespace backup_test
