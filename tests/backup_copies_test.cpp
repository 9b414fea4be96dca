// Verified backup copies: create_backup, the online copy and its busy limit, the quick check and
// the rename retry.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <atomic>
#include <csignal>
#include <thread>

#include "backup/copies.h"
#include "backup/names.h"
#include "backup_support.h"

namespace backup_test {
namespace {

// Runs the backup functions on real SQLite files in a temporary home and judges the results by
// content fingerprint, raw bytes, folder listing or error. A typical test builds a live database,
// asks for a copy, then checks both the copy and what was left beside it. Failures are forced by
// copying the fixture's seams and replacing one hook or limit, or by holding locks from a second
// SQLite connection. The two free helpers that query copies directly open them read-only, so
// checking a copy does not change it.
class BackupCopies : public ::testing::Test {
protected:
    TempHome home;
    // Tests that need a fault change a copy of this, so the same test can still make an ordinary
    // backup with the original.
    Seams seams = test_seams();
};

TEST_F(BackupCopies, CreateBackupWritesAVerifiedCopyUserReadableOnly) {
    make_database(home.live(), {.label = "old", .wal_only_rows = 5});
    // Taken before the backup, since the backup empties the log that holds the five extra rows.
    std::string before = fingerprint(home.live());
    auto made = create_backup(home.candidates(), "kestrow-manual-2026-01-02-120000.db", kDbName, seams);
    ASSERT_TRUE(made) << to_text(made.error());
    fs::path copy = home.backups() / "kestrow-manual-2026-01-02-120000.db";
    EXPECT_EQ(made->path, copy.string());
    EXPECT_TRUE(made->success);
    // The copy holds what the log alone held, and the live log was checkpointed and truncated.
    EXPECT_EQ(fingerprint(copy), before);
    EXPECT_FALSE(fs::exists(with_suffix(copy, ".tmp")));
    // A log that is gone and a log of zero length both pass: a missing file counts as 0 bytes.
    std::error_code ignored;
    EXPECT_EQ(fs::exists(with_suffix(home.live(), "-wal"))
                  ? fs::file_size(with_suffix(home.live(), "-wal"), ignored)
                  : 0u,
              0u);
    // The mask drops the file type bits from the mode, leaving the permissions; 0600 is read and
    // write for the owner and nothing for group or others.
    struct stat st {};
    ASSERT_EQ(::stat(copy.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(BackupCopies, CreateBackupErrors) {
    struct Case {
        const char* filename;
        const char* db_name;
        bool live_exists;
        std::string json;
    };
    // Only present.db exists. The rows about bad names use it, so their errors come from the name
    // and not from a missing source; the ".." row gives the bad name as the database instead.
    make_database(home.data() / "present.db");
    const std::vector<Case> cases = {
        {"kestrow-auto-2026-01-02.db", "missing.db", false,
         R"({"kind":"source_unreadable","reason":"live database not found"})"},
        {"a/b.db", "present.db", true, R"({"kind":"source_unreadable","reason":"invalid backup filename"})"},
        {"NUL.db", "present.db", true, R"({"kind":"source_unreadable","reason":"reserved filename"})"},
        {"kestrow-auto-2026-01-02.db", "..", true,
         R"({"kind":"source_unreadable","reason":"invalid backup filename"})"},
    };
    for (const auto& c : cases) {
        auto made = create_backup(home.candidates(), c.filename, c.db_name, seams);
        ASSERT_FALSE(made) << c.filename;
        // The whole JSON is compared, so both the kind and the exact reason text are fixed by this
        // table.
        EXPECT_EQ(to_json(made.error()).dump(), c.json) << c.filename;
    }
    // An empty candidate list means there is no data folder to look in, which is reported before
    // any question about the file.
    auto nowhere = create_backup({}, "kestrow-auto-2026-01-02.db", "present.db", seams);
    ASSERT_FALSE(nowhere);
    EXPECT_EQ(to_json(nowhere.error()).dump(), R"({"kind":"unknown","underlying":"no app data directory"})");
}

TEST_F(BackupCopies, ReplacesAnExistingBackupOnlyWithAGoodCopy) {
    make_database(home.live(), {.label = "first"});
    const char* name = "kestrow-auto-2026-01-02.db";
    ASSERT_TRUE(create_backup(home.candidates(), name, kDbName, seams));
    fs::path copy = home.backups() / name;
    // Raw bytes, not a fingerprint: the old backup must stay the same file content, not merely
    // hold equal rows.
    std::string first = read_bytes(copy);

    // A failing check of the new copy removes its temporary file and leaves the old backup as it was.
    Seams failing = seams;
    // The fault hits only statement steps on the temporary copy, so reading the live database
    // still works and the failure falls in the check of the new copy. SQLITE_OK lets the real call
    // go ahead.
    failing.sqlite_fault = [](SqliteStep step, const fs::path& path) {
        return step == SqliteStep::step && path.string().ends_with(".db.tmp") ? SQLITE_CORRUPT : SQLITE_OK;
    };
    // The source gets different content, so a backup that was wrongly replaced would no longer
    // match the bytes saved above.
    fs::remove(home.live());
    make_database(home.live(), {.label = "second"});
    auto failed = create_backup(home.candidates(), name, kDbName, failing);
    ASSERT_FALSE(failed);
    // The error names the final backup path, not the temporary file that failed the check.
    EXPECT_EQ(to_json(failed.error()).dump(),
              R"({"backup_path":")" + copy.string() +
                  R"(","kind":"verification_failed","reason":"quick_check failed on the new backup"})");
    EXPECT_FALSE(fs::exists(with_suffix(copy, ".tmp")));
    EXPECT_EQ(read_bytes(copy), first);

    // The same name succeeds with the working seams, so the failed attempt left nothing behind
    // that blocks the next one.
    ASSERT_TRUE(create_backup(home.candidates(), name, kDbName, seams));
    // A fingerprint begins with the database's label and a slash; "second/" is the 7 characters
    // compared.
    EXPECT_EQ(fingerprint(copy).substr(0, 7), "second/");
}

// Every transaction moves one unit between two accounts and logs it, so a copy that mixes two
// moments shows a wrong total or a log that disagrees with the balances.
std::string ledger_state(const fs::path& path) {
    // The result stays "unreadable" when the file cannot be opened or lacks the tables, which can
    // never equal an expected state.
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* statement = nullptr;
    std::string out = "unreadable";
    // After 3 moves the accounts hold 997 and 3, and the log has 3 rows: total 1000, and the
    // second balance equals the row count. A copy with the old first balance and the new second
    // one would give 1000 + 3 = 1003.
    if (sqlite3_prepare_v2(
            db,
            "SELECT (SELECT sum(amount) FROM accounts), (SELECT amount FROM accounts WHERE id = 2)"
            " = (SELECT count(*) FROM moves)",
            -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
        out = std::to_string(sqlite3_column_int64(statement, 0)) + "/" +
              (sqlite3_column_int(statement, 1) ? "consistent" : "torn");
    }
    // Finalizing a null statement does nothing, so this also serves the path where the prepare
    // failed.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return out;
}

// Returns -1 when the table cannot be read, which is below any count of committed moves and so
// fails the comparison. The table name is joined into the SQL because SQLite cannot bind an
// identifier as a parameter.
int count_rows(const fs::path& path, const std::string& table) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* statement = nullptr;
    int rows = -1;
    if (sqlite3_prepare_v2(db, ("SELECT count(*) FROM " + table).c_str(), -1, &statement, nullptr) ==
            SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
        rows = sqlite3_column_int(statement, 0);
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
}

TEST_F(BackupCopies, CopiesMadeWhileAnotherConnectionWritesAreEachOneMoment) {
    // The extra rows make the copy longer, so that writes have more chance to fall inside it.
    make_database(home.live(), {.rows = 2000});
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(home.live().c_str(), &writer), SQLITE_OK);
    // The writer waits up to five seconds for a lock the copy holds instead of failing its
    // transaction at once.
    sqlite3_busy_timeout(writer, 5000);
    exec(writer,
         "CREATE TABLE accounts(id INTEGER PRIMARY KEY, amount INTEGER);"
         "INSERT INTO accounts VALUES(1, 1000), (2, 0);"
         "CREATE TABLE moves(n INTEGER, body TEXT)");
    // Both values are shared between the writing thread and the test thread, hence atomic.
    std::atomic<bool> stop = false;
    std::atomic<int> moves = 0;
    std::thread writing([&] {
        // Bounded: a page-by-page copy starts over after every write of another connection.
        while (!stop && moves < 5000) {
            exec(writer,
                 "BEGIN; UPDATE accounts SET amount = amount - 1 WHERE id = 1;"
                 "INSERT INTO moves VALUES(1, hex(randomblob(300)));"
                 "UPDATE accounts SET amount = amount + 1 WHERE id = 2; COMMIT");
            // Counted after COMMIT, so the number may lag behind the database by one move but
            // never runs ahead of it.
            ++moves;
            // Room for the copy's own write lock between two transactions.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    for (int i = 0; i < 10; ++i) {
        std::string name = "kestrow-manual-2026-01-02-12000" + std::to_string(i) + ".db";
        // Read before the copy starts. As the counter never runs ahead, each of these moves must
        // be in the copy; more may have been committed meanwhile, so the check below is "at
        // least".
        int committed = moves;
        auto made = create_backup(home.candidates(), name, kDbName, seams);
        ASSERT_TRUE(made) << to_text(made.error());
        EXPECT_EQ(ledger_state(home.backups() / name), "1000/consistent") << name;
        // Nothing committed before the copy began is missing from it.
        EXPECT_GE(count_rows(home.backups() / name, "moves"), committed) << name;
    }
    // The thread uses the writer connection until it ends, so the order is stop, join, close.
    stop = true;
    writing.join();
    sqlite3_close(writer);
    // Without a single move the checks above would hold trivially.
    EXPECT_GT(moves.load(), 0);
}

TEST_F(BackupCopies, AReaderHoldingOldFramesDoesNotCostTheCopyTheNewerOnes) {
    make_database(home.live(), {.label = "live", .wal_only_rows = 3});
    // The reader's snapshot keeps later frames out of the file, so the file alone lacks them.
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open(home.live().c_str(), &reader), SQLITE_OK);
    // BEGIN alone takes no snapshot in SQLite; the first read does, so the SELECT is what pins the
    // reader to the older state.
    exec(reader, "BEGIN; SELECT count(*) FROM items");
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(home.live().c_str(), &writer), SQLITE_OK);
    // With automatic checkpoints off on this connection, its commit does not try to move row 7
    // from the log into the database file.
    exec(writer, "PRAGMA wal_autocheckpoint=0; INSERT INTO items VALUES(7, 'after the reader')");
    // Taken after the insert, so a copy that lacks row 7 does not match.
    std::string now = fingerprint(home.live());

    // The checkpoint after the copy would wait out the reader for nothing.
    Seams impatient = seams;
    impatient.limits.busy_timeout_ms = 0;
    auto made = create_backup(home.candidates(), "kestrow-auto-2026-01-02.db", kDbName, impatient);
    // Both connections are closed before the ASSERT, which would otherwise leave the test with
    // them still open.
    exec(reader, "COMMIT");
    sqlite3_close(reader);
    sqlite3_close(writer);
    ASSERT_TRUE(made) << to_text(made.error());
    EXPECT_EQ(fingerprint(home.backups() / "kestrow-auto-2026-01-02.db"), now);
}

TEST_F(BackupCopies, AWriterHoldingItsTransactionOpenIsCopiedAround) {
    make_database(home.live(), {.label = "live"});
    // Taken before the writer starts, so it is the state without row 9.
    std::string committed = fingerprint(home.live());
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(home.live().c_str(), &writer), SQLITE_OK);
    // IMMEDIATE takes the write lock at BEGIN, and it is held through the whole copy. The copy
    // must neither need that lock nor pick up the uncommitted row.
    exec(writer, "BEGIN IMMEDIATE; INSERT INTO items VALUES(9, 'not committed')");
    Seams impatient = seams;
    // With no busy wait, the copy cannot succeed by outlasting the writer; nothing releases the
    // lock until the ROLLBACK below.
    impatient.limits.busy_timeout_ms = 0;
    auto made = create_backup(home.candidates(), "kestrow-auto-2026-01-02.db", kDbName, impatient);
    exec(writer, "ROLLBACK");
    sqlite3_close(writer);
    ASSERT_TRUE(made) << to_text(made.error());
    EXPECT_EQ(fingerprint(home.backups() / "kestrow-auto-2026-01-02.db"), committed);
}

// Sorted because a directory iterator gives entries in no fixed order, and the tests compare whole
// lists.
std::vector<std::string> entries_of(const fs::path& folder) {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(folder)) out.push_back(entry.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// A full disk, as a process limit on file size makes it: the failed copy takes back what it wrote,
// so the live database finds the space it had.
TEST_F(BackupCopies, ACopyThatRunsOutOfSpaceLeavesTheFolderAsItWas) {
    // The database must be larger than the 64 KiB limit set below, or the copy would fit and
    // succeed.
    make_database(home.live(), {.rows = 800, .wal = false});
    ASSERT_TRUE(create_backup(home.candidates(), "kestrow-auto-2026-01-01.db", kDbName, seams));
    const auto before = entries_of(home.backups());

    // The limit is set in a child process because it covers the whole process, and lowering the
    // hard limit too means an ordinary process cannot raise it again for later tests.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // With SIGXFSZ ignored, a write past 64 * 1024 = 65536 bytes returns an error instead of
        // killing the process, so the copy's own cleanup gets to run.
        rlimit limit{64 * 1024, 64 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // The exit code is turned round: 0 means the copy failed as wanted, 1 that it succeeded.
        // Leaving by _exit runs no destructors, so the fixture stays for the parent to inspect.
        auto made = create_backup(home.candidates(), "kestrow-auto-2026-01-02.db", kDbName, seams);
        ::_exit(made ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child killed by a signal fails here, so a crash is not taken for a refused copy.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the copy should have failed for lack of space";
    EXPECT_EQ(entries_of(home.backups()), before);
}

TEST_F(BackupCopies, UnfinishedCopiesOfAKilledProcessGoBeforeTheNextCopy) {
    make_database(home.live());
    fs::create_directories(home.backups());
    // The names cover the temporary file itself and its journal, log and shared-memory companions,
    // under automatic, manual and pre-restore names.
    for (const char* stale :
         {"kestrow-auto-2026-01-01.db.tmp", "kestrow-auto-2026-01-01.db.tmp-journal",
          "kestrow-manual-2026-01-01-120000.db.tmp-wal", "kestrow-pre-restore-x.db.tmp-shm"}) {
        write_bytes(home.backups() / stale, std::string(4096, 'x'));
    }
    // Has no ".tmp" in its name, so the cleanup must pass it by although it does not look like a
    // backup either.
    write_bytes(home.backups() / "kept.db", "not ours to remove");
    ASSERT_TRUE(create_backup(home.candidates(), "kestrow-auto-2026-01-02.db", kDbName, seams));
    EXPECT_EQ(entries_of(home.backups()),
              (std::vector<std::string>{"kept.db", "kestrow-auto-2026-01-02.db"}));
}

TEST_F(BackupCopies, ACopyThatCannotBeFlushedIsNotPublished) {
    make_database(home.live(), {.label = "first"});
    const char* name = "kestrow-auto-2026-01-02.db";
    ASSERT_TRUE(create_backup(home.candidates(), name, kDbName, seams));
    std::string first = read_bytes(home.backups() / name);
    Seams failing = seams;
    // Every flush reports an I/O error while the writing itself works, so the copy is complete but
    // not known to be on disk.
    failing.files.sync_file = [](const fs::path&) { return std::error_code(EIO, std::system_category()); };
    auto made = create_backup(home.candidates(), name, kDbName, failing);
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error().kind(), "unknown");
    EXPECT_EQ(read_bytes(home.backups() / name), first);
    // The listing also shows that the unpublished temporary file was removed.
    EXPECT_EQ(entries_of(home.backups()), (std::vector<std::string>{name}));
}

TEST_F(BackupCopies, NamesOutsideTheGrammarAreWrittenToo) {
    make_database(home.live());
    ASSERT_TRUE(create_backup(home.candidates(), "my-copy.db", kDbName, seams));
    EXPECT_TRUE(fs::exists(home.backups() / "my-copy.db"));
}

TEST_F(BackupCopies, ALockedSourceGivesUpAfterTheBusyLimit) {
    // Without the write-ahead log, an exclusive transaction shuts out readers too; in WAL mode
    // they could still read and the copy would go through.
    make_database(home.live(), {.wal = false});
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(home.live().c_str(), &holder), SQLITE_OK);
    exec(holder, "BEGIN EXCLUSIVE");
    Seams quick = seams;
    // SQLite then reports busy at once, so the retry loop alone does the waiting. The sleep hook
    // only counts, which keeps the test quick.
    quick.limits.busy_timeout_ms = 0;
    int pauses = 0;
    quick.sleep = [&](std::chrono::milliseconds) { ++pauses; };
    auto copied = copy_database_online(home.live(), home.data() / "copy.db", quick);
    exec(holder, "ROLLBACK");
    sqlite3_close(holder);
    ASSERT_FALSE(copied);
    EXPECT_EQ(copied.error().as<Unknown>()->underlying,
              "backup could not acquire the database (busy/locked)");
    // A pause follows each of the first 100 busy answers; the 101st gives up without one.
    EXPECT_EQ(pauses, 100);
}

TEST_F(BackupCopies, BusyStepsBetweenSuccessfulOnesNeverReachTheLimit) {
    make_database(home.live(), {.rows = 400});
    Seams flaky = seams;
    // One page per step gives many steps, and so many separate runs of busy answers.
    flaky.limits.pages_per_step = 1;
    int calls = 0;
    // 100 busy answers before every real step: one short of the limit each time.
    flaky.sqlite_fault = [&](SqliteStep step, const fs::path&) {
        if (step != SqliteStep::backup_step) return SQLITE_OK;
        // Calls 0 to 99 are busy and call 100 is real, then 101 to 200 are busy and 201 is real.
        // Other kinds of step return above without being counted.
        return (calls++ % 101) < 100 ? SQLITE_BUSY : SQLITE_OK;
    };
    ASSERT_TRUE(copy_database_online(home.live(), home.data() / "copy.db", flaky));
    // More than 1010 calls means at least ten full rounds, about a thousand busy answers in all,
    // so the limit must count consecutive ones.
    EXPECT_GT(calls, 101 * 10);
    EXPECT_EQ(fingerprint(home.data() / "copy.db"), fingerprint(home.live()));

    // 101 in a row fail.
    calls = 0;
    // Calls 0 to 100 are busy, which is 101 in a row; later calls would succeed, so the failure
    // shows the copy gave up at that point.
    flaky.sqlite_fault = [&](SqliteStep step, const fs::path&) {
        return step == SqliteStep::backup_step && calls++ < 101 ? SQLITE_BUSY : SQLITE_OK;
    };
    EXPECT_FALSE(copy_database_online(home.live(), home.data() / "copy2.db", flaky));
}

TEST_F(BackupCopies, CopyErrors) {
    // A missing source is not silently turned into an empty copy.
    auto missing = copy_database_online(home.data() / "none.db", home.data() / "copy.db", seams);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind(), "source_unreadable");
    EXPECT_FALSE(fs::exists(home.data() / "copy.db"));

    write_bytes(home.data() / "text.db", "this is not a database at all, just text");
    // SQLite opens a file without reading its content, so this fails later than a missing source
    // does and comes back as a different kind.
    auto text = copy_database_online(home.data() / "text.db", home.data() / "copy.db", seams);
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error().kind(), "unknown");
}

TEST_F(BackupCopies, QuickCheck) {
    make_database(home.live());
    // The result has three outcomes: true for healthy, false for damaged, and an error when the
    // file cannot be checked at all.
    EXPECT_EQ(quick_check(home.live(), seams), true);
    make_damaged_database(home.data() / "damaged.db");
    EXPECT_EQ(quick_check(home.data() / "damaged.db", seams, OpenMode::read_only), false);
    write_bytes(home.data() / "text.db", "plain text, not SQLite, long enough to have a header");
    auto text = quick_check(home.data() / "text.db", seams, OpenMode::read_only);
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error().as<VerificationFailed>()->backup_path, (home.data() / "text.db").string());
    // Read-only never creates a file; read-write creates an empty, healthy database.
    EXPECT_FALSE(quick_check(home.data() / "absent.db", seams, OpenMode::read_only));
    // This has to come before the next check, which creates the file.
    EXPECT_FALSE(fs::exists(home.data() / "absent.db"));
    EXPECT_EQ(quick_check(home.data() / "absent.db", seams), true);
}

TEST_F(BackupCopies, RenameWithRetry) {
    write_bytes(home.data() / "from", "x");
    int attempts = 0, pauses = 0;
    Seams counting = seams;
    counting.sleep = [&](std::chrono::milliseconds d) {
        EXPECT_EQ(d.count(), 50);
        ++pauses;
    };
    // Saved before the hook is replaced, so the replacement can still perform the real rename.
    auto real = counting.files.rename;
    // Held for a while, then released.
    counting.files.rename = [&](const fs::path& a, const fs::path& b) {
        // Attempts 1 to 19 find the file busy and the 20th renames it.
        return ++attempts < 20 ? std::error_code(EBUSY, std::system_category()) : real(a, b);
    };
    // A false error code means success.
    EXPECT_FALSE(rename_with_retry(home.data() / "from", home.data() / "to", counting));
    EXPECT_EQ(attempts, 20);
    EXPECT_TRUE(fs::exists(home.data() / "to"));

    attempts = pauses = 0;
    counting.files.rename = [&](const fs::path&, const fs::path&) {
        ++attempts;
        return std::error_code(EBUSY, std::system_category());
    };
    // The source is now "to", because the first half moved the file there. The hook never lets go
    // this time.
    auto error = rename_with_retry(home.data() / "to", home.data() / "from", counting);
    EXPECT_EQ(error.value(), EBUSY);
    // One first try and 130 retries, with a pause before each retry: 130 * 50 ms is 6.5 seconds of
    // waiting before the last error is returned.
    EXPECT_EQ(attempts, 131);
    EXPECT_EQ(pauses, 130);
}

}  // namespace
}  // namespace backup_test
