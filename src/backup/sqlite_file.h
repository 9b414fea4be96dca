#pragma once
// SQLite connections of this module: owned handles, opened by plain path, with every step routed
// through the SQLite seam.

#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

#include "backup/seams.h"
#include "platform/sqlite_owners.h"

namespace kestrow::backup {

using Database = platform::SqliteHandle;
using Statement = platform::StatementHandle;
using OnlineBackup = platform::OnlineBackupHandle;

struct SqliteFailure {
    int code = SQLITE_ERROR;
    std::string message;
};

enum class OpenMode {
    // Read and write, created when missing.
    read_write_create,
    // Read and write; an absent file is an error, never an empty new database.
    read_write,
    // Reads only: opening cannot change the file.
    read_only,
    // A file this program may not have written (a restore source): read only, in SQLite's defensive
    // mode, with its triggers and views switched off and nothing its schema names trusted. Opening it
    // leaves nothing beside it.
    untrusted,
};

std::expected<Database, SqliteFailure> open_database(const fs::path& path, OpenMode mode, const Seams& seams);
std::expected<Statement, SqliteFailure> prepare(sqlite3* db, const char* sql, const fs::path& path,
                                                const Seams& seams);
// SQLITE_ROW, SQLITE_DONE or the failure.
std::expected<int, SqliteFailure> step(sqlite3_stmt* statement, sqlite3* db, const fs::path& path,
                                       const Seams& seams);

// The connection's last error text for that code.
SqliteFailure failure_of(sqlite3* db, int code);

// Stops every statement of the connection once `steps` virtual-machine steps or `time` have gone
// by; the statement then fails with SQLITE_INTERRUPT. Removed again when it goes, so it must not
// outlive the connection.
class RunLimit {
public:
    RunLimit(sqlite3* db, std::uint64_t steps, std::chrono::milliseconds time);
    ~RunLimit();
    RunLimit(const RunLimit&) = delete;
    RunLimit& operator=(const RunLimit&) = delete;
    bool reached() const { return reached_; }

private:
    static int on_progress(void* self);

    sqlite3* db_;
    std::uint64_t steps_left_;
    std::chrono::steady_clock::time_point deadline_;
    bool reached_ = false;
};

}  // namespace kestrow::backup
