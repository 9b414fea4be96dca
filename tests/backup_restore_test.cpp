// Restore with safety copy and roll-back, and the resume of an interrupted restore.
#include <map>

#include "backup/confirmation.h"
#include "backup/names.h"
#include "backup/restore.h"
#include "backup_support.h"

namespace backup_test {
namespace {

MigrationNames known() { return kestrow::sql_commands::KNOWN_MIGRATION_NAMES; }
// The source restore() uses unless a test names another. SetUp creates it for each test, so it is
// present even where a test expects a failure.
constexpr const char* kSource = "kestrow-manual-2026-01-02-120000.db";

// SetUp leaves a source labelled "new" and no live file. Tests that need a live database add one,
// mostly labelled "old", so a fingerprint tells which of the two ended up in place.
class BackupRestore : public ::testing::Test {
protected:
    TempHome home;
    Seams seams = test_seams();
    // Tokens issued by token() are recorded here and checked by restore_backup against the same
    // object, so both must be given this one.
    ConfirmationState confirmations;
    std::string new_print;

    // SettlesFromWhatIsOnDisk also calls this by hand between its cases, after emptying the data
    // folder, so it must be able to rebuild everything it needs.
    void SetUp() override {
        fs::create_directories(home.backups());
        make_database(home.backups() / kSource, {.label = "new", .rows = 25});
        new_print = fingerprint(home.backups() / kSource);
    }
    std::string token() { return *issue_confirmation(confirmations, "restore_backup"); }
    // Each call draws a fresh token, because one that has been used is refused the second time.
    // Tests about the tokens themselves call restore_backup directly.
    std::expected<PathOutcome, BackupError> restore(const Seams& with, std::string source = kSource) {
        return restore_backup(confirmations, token(), home.candidates(), source, kDbName, false, known(),
                              with);
    }
    // Matches by prefix alone, so an unfinished safety copy with a longer ending would be counted
    // too.
    std::vector<std::string> pre_restore_copies() {
        std::vector<std::string> out;
        for (const auto& entry : fs::directory_iterator(home.backups())) {
            if (entry.path().filename().string().starts_with("kestrow-pre-restore-"))
                out.push_back(entry.path().string());
        }
        return out;
    }
    fs::path marker() const { return home.data() / ".restoring"; }
    // The restored data is written under this name and then renamed to the live name.
    // Fault-injecting tests recognise that step by comparing the rename's source with this path.
    fs::path copy() const { return with_suffix(home.live(), ".restore-tmp"); }
};

// The second part of the fingerprint is the row count: 40 rows by default plus the 4 in the log
// give "old/44/".
TEST_F(BackupRestore, ReplacesAHealthyLiveFileBehindASafetyCopy) {
    make_database(home.live(), {.label = "old", .wal_only_rows = 4});
    // If the log were empty, the comparison of the safety copy below would prove nothing about
    // rows that exist only there.
    ASSERT_GT(fs::file_size(with_suffix(home.live(), "-wal")), 0u);
    // The fingerprint is taken from a copy because closing the last connection to a WAL database
    // can move the log into the main file, and the restore would then find no log to deal with.
    std::string old_print = fingerprint_of_copy(home.live(), home.root() / "scratch");
    EXPECT_EQ(old_print.substr(0, 7), "old/44/");

    auto restored = restore(seams);
    ASSERT_TRUE(restored) << to_text(restored.error());
    EXPECT_EQ(to_json(*restored).dump(), R"({"success":true,"path":")" + home.live().string() + R"("})");
    EXPECT_EQ(fingerprint(home.live()), new_print);
    auto safety = pre_restore_copies();
    // Guards the access to safety[0] as well as checking that exactly one copy was made.
    ASSERT_EQ(safety.size(), 1u);
    // The safety copy holds the rows that lived in the old log alone.
    EXPECT_EQ(fingerprint(safety[0]), old_print);
    EXPECT_FALSE(fs::exists(marker()));
    EXPECT_FALSE(fs::exists(copy()));
}

// Runs once with 25 rows all in the main file and once with 3 more in the log. In both, the source
// must keep its bytes and exactly the side files it had before.
TEST_F(BackupRestore, TheSourceIsReadWithoutLeavingFilesBesideIt) {
    struct Case {
        const char* what;
        int rows_in_its_log;
    };
    for (const Case& c : {Case{"a source without a log", 0}, Case{"a source whose log holds rows", 3}}) {
        SCOPED_TRACE(c.what);
        const std::string source = "kestrow-manual-2026-01-03-120000.db";
        fs::path file = home.backups() / source;
        make_database(file, {.label = "new", .rows = 25, .wal_only_rows = c.rows_in_its_log});
        std::string print = fingerprint_of_copy(file, home.root() / "scratch");
        std::string bytes = read_bytes(file);
        // Records which side files exist before the restore and what they hold. A suffix missing
        // from the map must still be missing afterwards.
        std::map<std::string, std::string> beside;
        for (const char* suffix : {"-wal", "-shm", "-journal"}) {
            if (fs::exists(with_suffix(file, suffix))) beside[suffix] = read_bytes(with_suffix(file, suffix));
        }
        make_database(home.live(), {.label = "old"});

        auto restored = restore(seams, source);
        ASSERT_TRUE(restored) << to_text(restored.error());
        // Rows that live in the source's log alone are restored too.
        EXPECT_EQ(fingerprint(home.live()), print);
        EXPECT_EQ(read_bytes(file), bytes);
        for (const char* suffix : {"-wal", "-shm", "-journal"}) {
            fs::path side = with_suffix(file, suffix);
            if (beside.contains(suffix)) {
                // A reader marks its place in "-shm", so only the log's bytes must stay as they were.
                if (std::string_view(suffix) != "-shm") {
                    EXPECT_EQ(read_bytes(side), beside[suffix]) << suffix;
                }
                EXPECT_TRUE(fs::exists(side)) << suffix;
            } else {
                EXPECT_FALSE(fs::exists(side)) << suffix;
            }
        }
        // The next case starts from an empty data folder. The fixture's own source goes too, which
        // is harmless here because each case makes the source it restores.
        for (const auto& entry : fs::directory_iterator(home.data())) fs::remove_all(entry.path());
        fs::create_directories(home.backups());
    }
}

// The source has all 70 migrations, so the trigger is the only ground for refusing it. That no
// safety copy exists shows the source is judged before that step.
TEST_F(BackupRestore, ASourceCarryingATriggerIsRefusedBeforeAnythingChanges) {
    make_database(home.live(), {.label = "old"});
    const std::string old_print = fingerprint(home.live());
    const char* armed = "kestrow-manual-2026-01-03-120000.db";
    make_database(home.backups() / armed,
                  {.label = "armed",
                   .migrations = first_known(70),
                   .extra_sql = "CREATE TRIGGER wipe AFTER UPDATE ON items BEGIN DELETE FROM items; END"});
    auto restored = restore(seams, armed);
    ASSERT_FALSE(restored);
    EXPECT_EQ(to_json(restored.error()).dump(),
              R"({"backup_migrations":[],"kind":"schema_mismatch","missing":[]})");
    EXPECT_EQ(fingerprint(home.live()), old_print);
    EXPECT_TRUE(pre_restore_copies().empty());
}

// With nothing to save, the missing live file is no error, and the restore still finishes and
// clears its marker.
TEST_F(BackupRestore, WithoutALiveFileNoSafetyCopyIsMade) {
    auto restored = restore(seams);
    ASSERT_TRUE(restored) << to_text(restored.error());
    EXPECT_EQ(fingerprint(home.live()), new_print);
    EXPECT_TRUE(pre_restore_copies().empty());
    EXPECT_FALSE(fs::exists(marker()));
}

// A damaged database cannot give a verified safety copy, so its raw bytes are kept under the
// ".damaged" name. The test compares bytes because a fingerprint needs a database that can be
// queried.
TEST_F(BackupRestore, ADamagedLiveFileIsKeptAsideNotDeleted) {
    make_damaged_database(home.live());
    std::string damaged = read_bytes(home.live());
    auto restored = restore(seams);
    ASSERT_TRUE(restored) << to_text(restored.error());
    EXPECT_EQ(fingerprint(home.live()), new_print);
    EXPECT_TRUE(pre_restore_copies().empty());
    EXPECT_EQ(read_bytes(with_suffix(home.live(), ".damaged")), damaged);
}

TEST_F(BackupRestore, ADamagedLiveFileComesBackWhenTheRestoreFails) {
    make_damaged_database(home.live());
    std::string damaged = read_bytes(home.live());
    Seams failing = seams;
    // The original function is saved before it is replaced. Calling failing.files.rename inside
    // the lambda would call the lambda itself.
    auto real = failing.files.rename;
    failing.files.rename = [&](const fs::path& from, const fs::path& to) {
        // Only moving the prepared copy into place fails. Other renames still work, including any
        // needed to set the damaged file aside and bring it back.
        return from == copy() ? std::error_code(EBUSY, std::system_category()) : real(from, to);
    };
    auto restored = restore(failing);
    ASSERT_FALSE(restored);
    auto* failed = restored.error().as<RestoreAttemptFailed>();
    ASSERT_NE(failed, nullptr);
    // The error keeps two things apart: why the restore failed, and whether undoing it failed too.
    // Here only the first happened, so the damaged file is back byte for byte.
    EXPECT_FALSE(failed->rollback_failed);
    EXPECT_EQ(failed->original.get().kind(), "unknown");
    EXPECT_EQ(read_bytes(home.live()), damaged);
    EXPECT_FALSE(fs::exists(marker()));
}

TEST_F(BackupRestore, AFailureBeforeTheLiveFileIsTouchedDoesNotRollBackOverIt) {
    make_database(home.live(), {.label = "old"});
    std::string bytes = read_bytes(home.live());
    Seams failing = seams;
    // Corruption is reported only when a statement steps on the temporary copy. The source and the
    // live file read normally, so the failure falls after the safety copy is made and before the
    // live file is replaced.
    failing.sqlite_fault = [&](SqliteStep step, const fs::path& path) {
        return step == SqliteStep::step && path == copy() ? SQLITE_CORRUPT : SQLITE_OK;
    };
    auto restored = restore(failing);
    ASSERT_FALSE(restored);
    EXPECT_EQ(
        to_json(restored.error()).dump(),
        R"({"kind":"restore_attempt_failed","original":{"backup_path":")" +
            (home.backups() / kSource).string() +
            R"(","kind":"verification_failed","reason":"restored copy failed verification"},"rollback_failed":false})");
    EXPECT_EQ(read_bytes(home.live()), bytes);
    // One safety copy: no roll-back copied anything over the live file.
    EXPECT_EQ(pre_restore_copies().size(), 1u);
    EXPECT_FALSE(fs::exists(marker()));
    EXPECT_FALSE(fs::exists(copy()));
}

// A checkpoint cannot move frames past the snapshot of an open reader. Deleting the log at that
// point would lose the committed row 777, so the restore has to stop instead.
TEST_F(BackupRestore, TheLogIsNotRemovedWhileAReaderKeepsFramesInIt) {
    make_database(home.live(), {.label = "old"});
    sqlite3* writer = nullptr;
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open(home.live().c_str(), &writer), SQLITE_OK);
    ASSERT_EQ(sqlite3_open(home.live().c_str(), &reader), SQLITE_OK);
    // With automatic checkpoints off, the writer's insert stays in the log.
    exec(writer, "PRAGMA wal_autocheckpoint=0");
    // BEGIN alone takes no snapshot; the SELECT does. It must run before the insert, so that the
    // new frame lies beyond what the reader holds.
    exec(reader, "BEGIN; SELECT count(*) FROM items;");
    exec(writer, "INSERT INTO items VALUES(777, 'only in the log')");
    Seams quick = seams;
    // The reader does not let go until after the restore returns, so waiting for it would only
    // slow the test.
    quick.limits.busy_timeout_ms = 0;
    auto restored = restore(quick);
    // The connections are closed before the first assertion, since a failing ASSERT returns from
    // the test at once and would leave them open.
    exec(reader, "COMMIT");
    sqlite3_close(reader);
    sqlite3_close(writer);
    ASSERT_FALSE(restored);
    auto* failed = restored.error().as<RestoreAttemptFailed>();
    ASSERT_NE(failed, nullptr);
    EXPECT_FALSE(failed->rollback_failed);
    EXPECT_EQ(failed->original.get().as<Unknown>()->underlying,
              "the live database's write-ahead log could not be checkpointed completely");
    // 40 rows plus the one inserted into the log make 41, so the row is still readable after the
    // refused restore.
    EXPECT_EQ(fingerprint(home.live()).substr(0, 7), "old/41/");
}

TEST_F(BackupRestore, AFailedPostRestoreCheckRollsBackToTheSafetyCopy) {
    make_database(home.live(), {.label = "old"});
    std::string old_print = fingerprint(home.live());
    Seams failing = seams;
    // Counts how often the prepared copy has been moved into place. While it is 0, reads of the
    // live file for the safety copy go through; at 1, the live path holds the restored database.
    int placed = 0;
    bool failed_once = false;
    auto real = failing.files.rename;
    failing.files.rename = [&](const fs::path& from, const fs::path& to) {
        if (from == copy()) ++placed;
        return real(from, to);
    };
    // The check of the restored live file fails; the roll-back's own check passes.
    failing.sqlite_fault = [&](SqliteStep step, const fs::path& path) {
        // All the conditions must hold for the fault: a prepare, on the live path, after the first
        // placement, and not yet raised. The flag limits it to one failure, so the roll-back's
        // check of the same path can succeed.
        if (step != SqliteStep::prepare || path != home.live() || placed != 1 || failed_once)
            return SQLITE_OK;
        failed_once = true;
        return SQLITE_CORRUPT;
    };
    auto restored = restore(failing);
    ASSERT_FALSE(restored);
    auto* failed = restored.error().as<RestoreAttemptFailed>();
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->original.get().as<VerificationFailed>()->reason, "post-restore verify failed");
    EXPECT_FALSE(failed->rollback_failed);
    EXPECT_EQ(fingerprint(home.live()), old_print);
    EXPECT_FALSE(fs::exists(marker()));
}

// The cases go from the token to the source to its migrations, and all use one live file. Its
// bytes and the absence of safety copies are checked once at the end, which covers every refusal
// above.
TEST_F(BackupRestore, TokenAndSourceChecksComeFirst) {
    make_database(home.live(), {.label = "old"});
    std::string bytes = read_bytes(home.live());
    // No token has been issued at this point, so the text given cannot match one.
    auto wrong = restore_backup(confirmations, "0000000000000000", home.candidates(), kSource, kDbName, false,
                                known(), seams);
    ASSERT_FALSE(wrong);
    EXPECT_EQ(to_json(wrong.error()).dump(),
              R"({"kind":"permission_denied","path":"confirmation missing or invalid"})");

    // The token is spent by a restore that then fails on its source, and a second try needs a new one.
    std::string spent = token();
    auto missing = restore_backup(confirmations, spent, home.candidates(), "kestrow-auto-2030-01-01.db",
                                  kDbName, false, known(), seams);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().as<SourceUnreadable>()->reason, "restore source not found");
    // The source is good this time, so the refusal can only come from the token having been used.
    auto again =
        restore_backup(confirmations, spent, home.candidates(), kSource, kDbName, false, known(), seams);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().kind(), "permission_denied");

    // Another action's token is refused here.
    auto other = restore_backup(confirmations, *issue_confirmation(confirmations, "start_fresh"),
                                home.candidates(), kSource, kDbName, false, known(), seams);
    ASSERT_FALSE(other);
    EXPECT_EQ(other.error().kind(), "permission_denied");

    make_database(home.backups() / "kestrow-auto-2026-01-09.db", {.migrations = {"999_later"}});
    auto newer = restore(seams, "kestrow-auto-2026-01-09.db");
    ASSERT_FALSE(newer);
    EXPECT_EQ(newer.error().kind(), "newer_backup_refused");
    EXPECT_EQ(read_bytes(home.live()), bytes);
    EXPECT_TRUE(pre_restore_copies().empty());
}

// Adds the second half of the protocol: a marker left on disk and the resume that acts on it. The
// resume takes neither a token nor a source name, so it must decide from the files alone.
class BackupResume : public BackupRestore {
protected:
    std::expected<PathOutcome, BackupError> resume(const Seams& with) {
        return resume_interrupted_restore(home.candidates(), kDbName, with);
    }
    // Builds the text with the program's own function, so the tests write the marker in the format
    // the resume reads. An empty name means that no safety copy was recorded.
    void write_marker(const std::string& safety) {
        write_bytes(marker(), restoring_marker_text(safety, kDbName, 1767355200));
    }
};

TEST_F(BackupResume, NoMarkerChangesNothing) {
    make_database(home.live(), {.label = "old"});
    std::string bytes = read_bytes(home.live());
    auto resumed = resume(seams);
    ASSERT_TRUE(resumed);
    EXPECT_EQ(to_json(*resumed).dump(), R"({"success":true,"path":")" + home.live().string() + R"("})");
    EXPECT_EQ(read_bytes(home.live()), bytes);
}

// The rows fix an order of preference: a verified copy is put in place even over an intact old
// file; without one, an intact live file stays; the safety copy is used only when the live file is
// gone.
TEST_F(BackupResume, SettlesFromWhatIsOnDisk) {
    struct Case {
        const char* what;
        bool live_old;            // an intact old live file is there
        bool live_new;            // the restored file is already in place
        bool verified_copy;       // a finished copy of the source lies beside it
        bool safety_copy_exists;  // the marker's safety copy is in the backups folder
        // Kept apart from safety_copy_exists so that a marker can name a copy that is gone. A row
        // where the copy exists must also name it, because the name is used to create the file.
        bool safety_named;
        std::string expected;  // "old", "new", or an error kind
        bool marker_stays;
    };
    // In the last row the original source is still in the backups folder, yet the resume fails: it
    // does not fall back to the source. The marker stays, so the unfinished restore remains
    // visible to a later start.
    const std::vector<Case> cases = {
        {"interrupted before the live file was touched", true, false, false, true, true, "old", false},
        {"no safety copy, nothing touched", true, false, false, false, false, "old", false},
        {"safety copy gone, live file intact", true, false, false, false, true, "old", false},
        {"completed, marker not yet removed", false, true, false, true, true, "new", false},
        {"completed without a safety copy", false, true, false, false, false, "new", false},
        {"copy verified, live file still there", true, false, true, true, true, "new", false},
        {"copy verified, live file already removed", false, false, true, true, true, "new", false},
        {"copy verified, no safety copy, live file gone", false, false, true, false, false, "new", false},
        {"live file gone, only the safety copy", false, false, false, true, true, "old", false},
        {"live file gone, safety copy gone", false, false, false, false, true, "source_unreadable", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The fixture does not override TearDown, so this does nothing; the next two lines do the
        // actual reset, clearing the marker, the live file and the backups, then making the source
        // anew.
        TearDown();
        for (const auto& entry : fs::directory_iterator(home.data())) fs::remove_all(entry.path());
        SetUp();
        DbRecipe old_recipe{.label = "old"};
        std::string safety = c.safety_named ? "kestrow-pre-restore-2026-01-02-120000-000.db" : "";
        if (c.safety_copy_exists) make_database(home.backups() / safety, old_recipe);
        if (c.live_old) make_database(home.live(), old_recipe);
        if (c.live_new) fs::copy_file(home.backups() / kSource, home.live());
        // A byte copy of the source stands for a finished, verified copy, so placing it gives a
        // live file labelled "new".
        if (c.verified_copy) fs::copy_file(home.backups() / kSource, copy());
        write_marker(safety);

        auto resumed = resume(seams);
        if (c.expected == "old" || c.expected == "new") {
            ASSERT_TRUE(resumed) << to_text(resumed.error());
            std::string print = fingerprint(home.live());
            // The label is the part before the first slash: "old/40/..." gives "old".
            EXPECT_EQ(print.substr(0, print.find('/')), c.expected);
        } else {
            ASSERT_FALSE(resumed);
            EXPECT_EQ(resumed.error().kind(), c.expected);
        }
        EXPECT_EQ(fs::exists(marker()), c.marker_stays);
        // Holds for the failing row too: the temporary copy is gone whatever the outcome.
        EXPECT_FALSE(fs::exists(copy()));
    }
}

TEST_F(BackupResume, AnUnfinishedSafetyCopyGoesWithItsJournalFiles) {
    make_database(home.live(), {.label = "old"});
    std::string live_print = fingerprint_of_copy(home.live(), home.root() / "scratch");
    const std::string unfinished = "kestrow-pre-restore-2026-01-02-120000-000.db.tmp";
    // A killed SQLite writer can leave side files next to its database, and they carry the full
    // temporary name plus a suffix. Removing only the ".tmp" file would leave them behind.
    const std::vector<std::string> left = {unfinished, unfinished + "-wal", unfinished + "-shm",
                                           unfinished + "-journal"};
    for (const auto& name : left) write_bytes(home.backups() / name, name);
    std::string source = read_bytes(home.backups() / kSource);
    // The kill came before the safety copy had its name, so the marker names none.
    write_marker("");

    auto resumed = resume(seams);
    ASSERT_TRUE(resumed) << to_text(resumed.error());
    for (const auto& name : left) EXPECT_FALSE(fs::exists(home.backups() / name)) << name;
    // The finished backup in the same folder must be untouched, so the clean-up may take only the
    // unfinished files.
    EXPECT_EQ(read_bytes(home.backups() / kSource), source);
    EXPECT_EQ(fingerprint_of_copy(home.live(), home.root() / "scratch"), live_print);
    EXPECT_FALSE(fs::exists(marker()));
}

TEST_F(BackupResume, AMarkerThatDoesNotReadStays) {
    make_database(home.live(), {.label = "old"});
    // Three ways to be unreadable: no JSON, JSON whose safety_backup is a number, and otherwise
    // well-formed JSON behind a UTF-8 byte order mark. None may be treated as "no marker", which
    // would report success and hide the interrupted restore.
    for (const char* text : {"not json", "{\"safety_backup\": 5}", "\xEF\xBB\xBF{\"safety_backup\":\"\"}"}) {
        write_bytes(marker(), text);
        auto resumed = resume(seams);
        ASSERT_FALSE(resumed) << text;
        EXPECT_EQ(to_json(resumed.error()).dump(),
                  R"({"kind":"marker_corrupted","raw_content_truncated":false})");
        EXPECT_TRUE(fs::exists(marker()));
    }
}

}  // namespace
}  // namespace backup_test
