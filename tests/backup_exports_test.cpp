// Export destinations from the save dialog (300 seconds, one use) and the two exports.
#include "backup/export_auth.h"
#include "backup/exports.h"
#include "backup/names.h"
#include "backup_support.h"

namespace backup_test {
namespace {

using namespace std::chrono_literals;

// Checks that an export is written only to a path picked in the save dialog less than 300 seconds
// before, and only once per pick. Tests record a pick in the registry, then hand the returned text
// to an export, as a caller holding only that text would. Both calls take the time as an argument,
// so the window is tested by adding offsets to a fixed start and nothing sleeps. The registry is
// the only link between the two steps; the rest covers refused destinations, damaged databases
// with their side files, and opening the backup folder.
class BackupExports : public ::testing::Test {
protected:
    TempHome home;
    Seams seams = test_seams();
    PendingExportDestinations registry;
    // An arbitrary fixed start, far enough from the clock's zero for times to be moved either way.
    MonotonicClock::time_point t0 = MonotonicClock::time_point(1000h);

    // Returns the destination as text, the form in which the exports take it. The result has two
    // layers: an error, or an optional that is empty when the dialog was cancelled.
    std::string pick(const fs::path& path, MonotonicClock::time_point at) {
        auto chosen = authorize_export_destination(registry, std::optional<fs::path>(path), at);
        EXPECT_TRUE(chosen && *chosen);
        return **chosen;
    }
    static std::string refusal() {
        return "export destination not authorized by a completed save-dialog interaction";
    }
    // Folds the outcome into one string for the tables: "ok", the message of a refusal, which
    // travels in the error's path field, or the text of any other error.
    std::string text_export(const std::string& dest, MonotonicClock::time_point at) {
        // The mixed content with "\r\n" shows, when read back, that line ends are written
        // unchanged.
        auto exported = export_text_file(registry, dest, "# notes\r\nline", at, seams);
        return exported                                  ? "ok"
               : exported.error().as<PermissionDenied>() ? exported.error().as<PermissionDenied>()->path
                                                         : to_text(exported.error());
    }
};

TEST_F(BackupExports, OnePickServesOneExportWithinTheWindow) {
    fs::path dest = home.root() / "notes.md";
    std::string text = pick(dest, t0);
    EXPECT_EQ(text, dest.string());
    // 299.9 seconds after the pick is still inside the window.
    EXPECT_EQ(text_export(text, t0 + 299s + 900ms), "ok");
    EXPECT_EQ(read_bytes(dest), "# notes\r\nline");

    struct Case {
        const char* what;
        std::chrono::milliseconds picked_ago;  // negative: never picked
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"never picked", -1ms, refusal()},
        {"picked 300 seconds ago", 300s, refusal()},
        {"picked 301 seconds ago", 301s, refusal()},
        {"picked 299 seconds ago", 299s, "ok"},
    };
    for (const auto& c : cases) {
        fs::path path = home.root() / (std::string(c.what) + ".md");
        // An hour after the start, so the pick times can be set by counting back from here.
        auto now = t0 + 3600s;
        if (c.picked_ago >= 0ms) pick(path, now - c.picked_ago);
        EXPECT_EQ(text_export(path.string(), now), c.expected) << c.what;
        // Whatever happened, the pick is used up.
        EXPECT_EQ(text_export(path.string(), now), refusal()) << c.what;
    }
}

TEST_F(BackupExports, ARepeatedPickRestartsTheWindowAndPathsCompareByElement) {
    fs::path dest = home.root() / "a" / "notes.md";
    fs::create_directories(dest.parent_path());
    pick(dest, t0);
    // The export at 400 seconds is 400 after the first pick but only 200 after this one, so it
    // succeeds only if the second pick replaced the first time.
    pick(dest, t0 + 200s);
    EXPECT_EQ(text_export(home.root().string() + "//a/./notes.md", t0 + 400s), "ok");
    // Recording prunes entries past the window; cancelling records nothing.
    pick(home.root() / "old.md", t0);
    // Made 301 seconds after old.md was picked, so recording this one drops that entry.
    pick(home.root() / "new.md", t0 + 301s);
    EXPECT_FALSE(registry.chosen.contains(destination_key((home.root() / "old.md").string())));
    auto cancelled = authorize_export_destination(registry, std::optional<fs::path>(), t0);
    ASSERT_TRUE(cancelled);
    EXPECT_EQ(*cancelled, std::nullopt);
    // Only new.md is left: the export used up notes.md, old.md was pruned, and cancelling added
    // nothing.
    EXPECT_EQ(registry.chosen.size(), 1u);
}

TEST_F(BackupExports, DialogFailures) {
    // The flag says that the dialog's answer was lost, which has a fixed message. With false, as
    // below, the given reason is passed on as it is.
    auto lost = authorize_export_destination(registry, std::unexpected(SaveDialogFailure{true, ""}), t0);
    ASSERT_FALSE(lost);
    EXPECT_EQ(to_json(lost.error()).dump(),
              R"({"kind":"unknown","underlying":"save-dialog callback channel closed unexpectedly"})");
    auto remote = authorize_export_destination(
        registry, std::unexpected(SaveDialogFailure{false, "not a local file"}), t0);
    EXPECT_EQ(remote.error().as<Unknown>()->underlying, "not a local file");
}

TEST_F(BackupExports, AnInvalidUtf8PickIsReturnedAsTextThatNamesAnotherPath) {
    // A lone 0xE9 byte is not valid UTF-8. In the returned text it becomes U+FFFD, the three bytes
    // EF BF BD, so that text no longer matches the path recorded for the pick.
    fs::path odd = home.root() / "caf\xE9.md";
    std::string text = pick(odd, t0);
    EXPECT_EQ(text, home.root().string() + "/caf\xEF\xBF\xBD.md");
    EXPECT_EQ(text_export(text, t0), refusal());
}

TEST_F(BackupExports, TextExportRefusals) {
    struct Case {
        std::string dest;
        std::string expected;
    };
    write_bytes(home.root() / "taken.md", "keep me");
    // Reserved device names count in any letter case and with any extension. A path ending in ".."
    // names no file, and a missing parent folder is an error, not something to create.
    const std::vector<Case> cases = {
        {(home.root() / "nul.md").string(), "reserved filename"},
        {(home.root() / "Com3.txt").string(), "reserved filename"},
        {(home.root() / "x" / "..").string(), "invalid export destination"},
        {(home.root() / "taken.md").string(), "destination already exists"},
        {(home.root() / "missing-folder" / "a.md").string(), "No such file or directory (os error 2)"},
    };
    for (const auto& c : cases) {
        // Each destination is picked first, so the refusal comes from the destination itself and
        // not from a missing pick.
        pick(c.dest, t0);
        auto exported = export_text_file(registry, c.dest, "x", t0, seams);
        ASSERT_FALSE(exported) << c.dest;
        // The reasons arrive in two kinds of error, so the text is read from whichever one it is.
        if (auto* denied = exported.error().as<PermissionDenied>()) {
            EXPECT_EQ(denied->path, c.expected) << c.dest;
        } else {
            EXPECT_EQ(exported.error().as<SourceUnreadable>()->reason, c.expected) << c.dest;
        }
        // A refused export uses up its pick as well; trying again needs a new dialog.
        EXPECT_EQ(text_export(c.dest, t0), refusal()) << c.dest;
    }
    EXPECT_EQ(read_bytes(home.root() / "taken.md"), "keep me");
}

TEST_F(BackupExports, DamagedFileExport) {
    fs::path dest = home.root() / "rescued.db";
    // A healthy database is refused and nothing is written.
    make_database(home.live());
    pick(dest, t0);
    auto healthy = export_damaged_file(registry, home.candidates(), kDbName, dest.string(), t0, seams);
    ASSERT_FALSE(healthy);
    EXPECT_EQ(to_json(healthy.error()).dump(),
              R"({"kind":"permission_denied","path":"export refused: source database is not damaged"})");
    EXPECT_FALSE(fs::exists(dest));
    fs::remove(home.live());
    // The old log must go with the database, or it would lie beside the damaged file made next.
    for (const char* suffix : {"-wal", "-shm"}) fs::remove(with_suffix(home.live(), suffix));

    // A damaged one goes out with its side files, each under the destination's whole name.
    make_damaged_database(home.live());
    // Any bytes will do here: the side files are compared byte for byte, not read as SQLite data.
    write_bytes(with_suffix(home.live(), "-wal"), "log bytes");
    write_bytes(with_suffix(home.live(), "-shm"), "shm bytes");
    std::string bytes = read_bytes(home.live());
    pick(dest, t0);
    auto exported = export_damaged_file(registry, home.candidates(), kDbName, dest.string(), t0, seams);
    ASSERT_TRUE(exported) << to_text(exported.error());
    EXPECT_EQ(to_json(*exported).dump(), R"({"success":true,"path":")" + dest.string() + R"("})");
    EXPECT_EQ(read_bytes(dest), bytes);
    // The suffix is added after ".db" rather than replacing it, which is how SQLite finds the log
    // of a database.
    EXPECT_EQ(read_bytes(home.root() / "rescued.db-wal"), "log bytes");
    EXPECT_EQ(read_bytes(home.root() / "rescued.db-shm"), "shm bytes");

    // An existing destination, or an existing side-file name, is never replaced.
    pick(dest, t0);
    // The destination still exists from the export above, so a new pick alone does not allow
    // overwriting it.
    auto again = export_damaged_file(registry, home.candidates(), kDbName, dest.string(), t0, seams);
    EXPECT_EQ(again.error().as<PermissionDenied>()->path, "destination already exists");
    fs::path other = home.root() / "other.db";
    // Only the log's name is taken, while other.db itself is free. The export must refuse before
    // writing the main file, as the last check of this group shows.
    write_bytes(home.root() / "other.db-wal", "someone else's");
    pick(other, t0);
    auto side = export_damaged_file(registry, home.candidates(), kDbName, other.string(), t0, seams);
    EXPECT_EQ(side.error().as<PermissionDenied>()->path, "destination already exists");
    EXPECT_EQ(read_bytes(home.root() / "other.db-wal"), "someone else's");
    EXPECT_FALSE(fs::exists(other));

    // A file SQLite cannot open as a database counts as damaged; one without side files is one file.
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(home.live().string() + suffix);
    // 3000 equal bytes carry no SQLite header, so the check ends in an error rather than a
    // "damaged" result, and the export goes ahead all the same.
    write_bytes(home.live(), std::string(3000, 'z'));
    fs::path third = home.root() / "third.db";
    pick(third, t0);
    ASSERT_TRUE(export_damaged_file(registry, home.candidates(), kDbName, third.string(), t0, seams));
    EXPECT_FALSE(fs::exists(home.root() / "third.db-wal"));

    // No database file at all.
    fs::remove(home.live());
    pick(home.root() / "fourth.db", t0);
    auto missing = export_damaged_file(registry, home.candidates(), kDbName,
                                       (home.root() / "fourth.db").string(), t0, seams);
    // A missing source is reported as a refusal with the system's message, not treated as damaged.
    EXPECT_EQ(missing.error().as<PermissionDenied>()->path, "No such file or directory (os error 2)");
}

TEST_F(BackupExports, OpenBackupFolderCreatesItFirst) {
    fs::path opened;
    // The opener is passed in, so the test records the path instead of starting a file manager.
    auto result = open_backup_folder(
        home.candidates(), kDbName,
        [&](const fs::path& path) -> std::expected<void, std::string> {
            opened = path;
            return {};
        },
        seams);
    ASSERT_TRUE(result);
    EXPECT_EQ(opened, home.backups());
    EXPECT_TRUE(fs::is_directory(home.backups()));
    auto failed = open_backup_folder(
        home.candidates(), kDbName,
        [](const fs::path&) -> std::expected<void, std::string> {
            return std::unexpected(std::string("no handler"));
        },
        seams);
    // The opener's own message becomes the underlying text of the error.
    EXPECT_EQ(to_json(failed.error()).dump(), R"({"kind":"unknown","underlying":"no handler"})");
}

}  // namespace
}  // namespace backup_test
