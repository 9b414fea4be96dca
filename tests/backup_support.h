/*
 * Gives the backup tests a throwaway data folder, databases whose content can be told apart at a
 * glance, and seams that break an operation at a numbered step. A test constructs a TempHome
 * first, because that is what points XDG_DATA_HOME at the temporary folder, then fills it with
 * make_database and compares fingerprints before and after the operation it runs. faulty_seams
 * wraps the real file operations so that they report to a shared FaultPlan, which decides whether
 * a step fails, kills the process or goes through. The test keeps its own pointer to the plan and
 * can read the counts and the log afterwards.
 */
#pragma once
// Shared helpers of the backup tests: a private data folder per test, small databases with a
// recognisable content, and seams that fail or kill at a chosen step.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "backup/seams.h"
#include "sql_commands/known_migrations.h"

namespace backup_test {

namespace fs = std::filesystem;
using namespace kestrow::backup;

inline constexpr const char* kDbName = "kestrow-beta.db";

// A fresh folder for the test with XDG_DATA_HOME pointing into it.
class TempHome {
public:
    // mkdtemp replaces the X characters in place, so it needs a writable, NUL-terminated buffer
    // and not the string's const text. A constructor cannot use the ASSERT macros, which return
    // from the function, so a failure here aborts. The environment variable belongs to the whole
    // process: with two of these alive, the later one decides.
    TempHome() {
        std::string pattern = (fs::temp_directory_path() / "kestrow-backup-test-XXXXXX").string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (::mkdtemp(buffer.data()) == nullptr) std::abort();
        root_ = buffer.data();
        ::setenv("XDG_DATA_HOME", root_.c_str(), 1);
        data_ = root_ / "kestrow.morvane.beta";
        fs::create_directories(data_);
    }
    ~TempHome() {
        // The error_code overload keeps a failed cleanup from throwing out of the destructor.
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    // A copy would delete the folder while the other object still uses it.
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    const fs::path& root() const { return root_; }
    const fs::path& data() const { return data_; }
    // These are paths alone: the constructor creates data_, but neither the database nor the
    // backups folder.
    fs::path live() const { return data_ / kDbName; }
    fs::path backups() const { return data_ / "backups"; }
    std::vector<fs::path> candidates() const { return {data_}; }

private:
    fs::path root_;
    fs::path data_;
};

inline void exec(sqlite3* db, const std::string& sql) {
    // A failing statement is recorded as a non-fatal failure, so the caller carries on with its
    // next statement.
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        std::string text = message ? message : "?";
        sqlite3_free(message);
        ADD_FAILURE() << sql << ": " << text;
    }
}

// Takes the names in table order and stops at the end of the table, so a too large n yields the
// whole table.
inline std::vector<std::string> first_known(std::size_t n) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < n && i < kestrow::sql_commands::KNOWN_MIGRATION_NAMES.size(); ++i) {
        out.emplace_back(kestrow::sql_commands::KNOWN_MIGRATION_NAMES[i]);
    }
    return out;
}

// An aggregate, so a test names just the fields it changes. The defaults give n = 0 to 39, whose
// sum is 780, and so the fingerprint "old/40/780". Label and migration names are pasted between
// single quotes in SQL and must not contain one.
struct DbRecipe {
    std::string label = "old";
    int rows = 40;
    bool wal = true;
    // Rows committed after the log stopped being checkpointed: they live in "-wal" alone.
    int wal_only_rows = 0;
    std::vector<std::string> migrations = first_known(3);
    // False leaves the table out altogether and ignores migrations; true with an empty list gives
    // an empty table.
    bool with_migrations_table = true;
    // Run last, for schema objects of the test's own.
    std::string extra_sql;
};

inline void make_database(const fs::path& path, const DbRecipe& recipe = {}) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    exec(db, recipe.wal ? "PRAGMA journal_mode=WAL" : "PRAGMA journal_mode=DELETE");
    exec(db, "CREATE TABLE ident(label TEXT); CREATE TABLE items(n INTEGER, body TEXT)");
    exec(db, "INSERT INTO ident VALUES('" + recipe.label + "')");
    // One transaction for the whole loop, otherwise each insert would commit by itself. The random
    // bodies make two databases of the same recipe differ in bytes while their fingerprints agree.
    exec(db, "BEGIN");
    for (int i = 0; i < recipe.rows; ++i) {
        exec(db, "INSERT INTO items VALUES(" + std::to_string(i) + ", hex(randomblob(200)))");
    }
    exec(db, "COMMIT");
    if (recipe.with_migrations_table) {
        exec(db,
             "CREATE TABLE _migrations(name TEXT PRIMARY KEY, applied_at TEXT NOT NULL DEFAULT "
             "(datetime('now')))");
        for (const auto& name : recipe.migrations)
            exec(db, "INSERT INTO _migrations(name) VALUES('" + name + "')");
    }
    if (!recipe.extra_sql.empty()) exec(db, recipe.extra_sql);
    if (recipe.wal_only_rows > 0) {
        // The order matters. The checkpoint first moves everything so far, extra_sql included,
        // into the main file and empties the log. Then both ways back are closed: the checkpoint
        // when the last connection closes, and the automatic one once the log has grown. This
        // needs wal to be true, as there is no log otherwise.
        exec(db, "PRAGMA wal_checkpoint(TRUNCATE)");
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        exec(db, "PRAGMA wal_autocheckpoint=0");
        for (int i = 0; i < recipe.wal_only_rows; ++i) {
            // The high numbers make a lost log visible: two such rows on the default recipe turn
            // "old/40/780" into "old/42/200781".
            exec(db, "INSERT INTO items VALUES(" + std::to_string(100000 + i) + ", 'in the log')");
        }
    }
    sqlite3_close(db);
}

// "label/rows/sum" of a database, or "unreadable: ..." when it cannot be read.
inline std::string fingerprint(const fs::path& path) {
    if (!fs::exists(path)) return "absent";
    sqlite3* db = nullptr;
    // Without the create flag a missing file is not made by looking at it. Closing this read-write
    // connection may fold the log into the main file, which is why fingerprint_of_copy exists.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        // SQLite can hand back a handle even when opening fails, and it has to be closed too.
        sqlite3_close(db);
        return "unreadable: open";
    }
    std::string out;
    sqlite3_stmt* statement = nullptr;
    // total() gives 0.0 for an empty table where sum() would give NULL. A missing table makes the
    // prepare fail and ends in the "unreadable" branch.
    const char* sql = "SELECT (SELECT label FROM ident), count(*), total(n) FROM items";
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
        const auto* label = sqlite3_column_text(statement, 0);
        out = std::string(label ? reinterpret_cast<const char*>(label) : "?") + "/" +
              std::to_string(sqlite3_column_int64(statement, 1)) + "/" +
              std::to_string(static_cast<long long>(sqlite3_column_double(statement, 2)));
    } else {
        // The message belongs to the connection, so it is copied before the statement and the
        // connection go away.
        out = std::string("unreadable: ") + sqlite3_errmsg(db);
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return out;
}

inline std::string read_bytes(const fs::path& path);

// The fingerprint of a copy of the file and its side files, so the original stays as it is.
inline std::string fingerprint_of_copy(const fs::path& path, const fs::path& scratch) {
    fs::create_directories(scratch);
    fs::path target = scratch / path.filename();
    // SQLite finds the side files by adding these suffixes to the database path, so the copies
    // keep matching names. Without "-wal", rows that live in the log would be missing from the
    // result.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        fs::path from = path.string() + suffix;
        if (fs::exists(from))
            fs::copy_file(from, target.string() + suffix, fs::copy_options::overwrite_existing);
    }
    std::string print = fingerprint(target);
    // The whole folder goes, so scratch must not hold anything the test still needs.
    fs::remove_all(scratch);
    return print;
}

// A file that cannot be opened yields an empty string, the same as an empty file.
inline std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void write_bytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A database whose header claims free pages it does not have: it opens and reads, but SQLite's
// checks report it damaged.
inline void make_damaged_database(const fs::path& path) {
    // Without a log the whole database is in the main file once it is closed, so the bytes patched
    // below are the ones SQLite reads.
    make_database(path, {.label = "damaged", .rows = 60, .wal = false});
    std::string bytes = read_bytes(path);
    // The free page count is a big-endian 32-bit number at offset 36 of the header, so these four
    // bytes store 5.
    bytes[36] = 0, bytes[37] = 0, bytes[38] = 0, bytes[39] = 5;
    write_bytes(path, bytes);
}

// Seams over the real file system that count every file operation and SQLite step, and fail or
// kill the process at a chosen one.
struct FaultPlan {
    // A run with count_only shows how far target can range: up to count for the two failing modes,
    // up to mutating for kill_at.
    enum class Mode { count_only, fail_once, fail_from, kill_at };
    Mode mode = Mode::count_only;
    int target = 0;
    int count = 0;
    // Kills happen only before steps that may change something on disk (not before a stat or read).
    int mutating = 0;
    std::vector<std::string> log;

    // True when this step must fail.
    bool fails(const std::string& what, bool changes_disk) {
        // Counting comes before the comparison, so targets start at 1. For the steps stat, write,
        // stat, rename, fail_once with target 2 fails the write, while kill_at with target 2 dies
        // before the rename.
        ++count;
        if (changes_disk) ++mutating;
        log.push_back(what);
        switch (mode) {
            case Mode::count_only:
                return false;
            case Mode::fail_once:
                return count == target;
            case Mode::fail_from:
                return count >= target;
            case Mode::kill_at:
                // SIGKILL cannot be caught, so no destructor runs and no buffer is flushed, as in
                // a real crash. The log dies with the process, and the code under test has to run
                // in a child process.
                if (changes_disk && mutating == target) ::raise(SIGKILL);
                return false;
        }
        return false;
    }
};

inline Seams test_seams() {
    Seams seams = system_seams();
    seams.sleep = [](std::chrono::milliseconds) {};
    return seams;
}

// The lambdas capture the plan pointer by value, so they share one count, and it outlives this
// call. The plan is asked before the real operation, so a step that fails has not touched the
// disk.
inline Seams faulty_seams(const std::shared_ptr<FaultPlan>& plan, int pages_per_step = 2) {
    Seams seams = test_seams();
    FileOps real = system_file_ops();
    std::error_code eio(EIO, std::system_category());
    auto name = [](const char* op, const fs::path& path) {
        // The file name alone keeps the log the same from run to run, since the folder name is
        // random.
        return std::string(op) + " " + path.filename().string();
    };
    seams.files.rename = [=](const fs::path& from, const fs::path& to) {
        return plan->fails(name("rename", from) + " -> " + to.filename().string(), true)
                   ? eio
                   : real.rename(from, to);
    };
    seams.files.remove = [=](const fs::path& path) {
        return plan->fails(name("remove", path), true) ? eio : real.remove(path);
    };
    // The return type is spelled out because the two returns have different types.
    seams.files.stat = [=](const fs::path& path) -> std::expected<FileInfo, std::error_code> {
        if (plan->fails(name("stat", path), false)) return std::unexpected(eio);
        return real.stat(path);
    };
    seams.files.read = [=](const fs::path& path) -> std::expected<std::string, std::error_code> {
        if (plan->fails(name("read", path), false)) return std::unexpected(eio);
        return real.read(path);
    };
    seams.files.write = [=](const fs::path& path, std::string_view bytes, const WriteOptions& options) {
        return plan->fails(name(options.durable ? "write+flush" : "write", path), true)
                   ? eio
                   : real.write(path, bytes, options);
    };
    // Flushing a folder counts as a change, so a kill can land between a rename and the flush
    // after it.
    seams.files.sync_folder = [=](const fs::path& path) {
        return plan->fails(name("sync", path), true) ? eio : real.sync_folder(path);
    };
    seams.files.create_folders = [=](const fs::path& path) {
        return plan->fails(name("mkdir", path), true) ? eio : real.create_folders(path);
    };
    seams.sqlite_fault = [=](SqliteStep step, const fs::path& path) {
        // Indexed by the numeric value of SqliteStep, so the texts must stay in the order of its
        // enumerators.
        static const char* names[] = {"sqlite open", "sqlite prepare", "sqlite step", "backup init",
                                      "backup step"};
        // SQLite steps count as changing the disk, even open and prepare, so kill_at can stop
        // before them.
        return plan->fails(name(names[static_cast<int>(step)], path), true) ? SQLITE_IOERR : SQLITE_OK;
    };
    seams.limits.pages_per_step = pages_per_step;
    return seams;
}

}  // namespace backup_test
