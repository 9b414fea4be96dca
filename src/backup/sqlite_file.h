#pragma once
// SQLite connections of this module: owned handles, opened by plain path, with every step routed
// through the SQLite seam.

#include <sqlite3.h>

#include <expected>
#include <filesystem>
#include <memory>
#include <string>

#include "backup/seams.h"

namespace kestrow::backup {

struct SqliteCloser {
    void operator()(sqlite3* db) const noexcept { sqlite3_close_v2(db); }
};
struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const noexcept { sqlite3_finalize(statement); }
};
struct BackupFinisher {
    void operator()(sqlite3_backup* backup) const noexcept { sqlite3_backup_finish(backup); }
};

using Database = std::unique_ptr<sqlite3, SqliteCloser>;
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;
using OnlineBackup = std::unique_ptr<sqlite3_backup, BackupFinisher>;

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
};

std::expected<Database, SqliteFailure> open_database(const fs::path& path, OpenMode mode, const Seams& seams);
std::expected<Statement, SqliteFailure> prepare(sqlite3* db, const char* sql, const fs::path& path,
                                                const Seams& seams);
// SQLITE_ROW, SQLITE_DONE or the failure.
std::expected<int, SqliteFailure> step(sqlite3_stmt* statement, sqlite3* db, const fs::path& path,
                                       const Seams& seams);

// The connection's last error text for that code.
SqliteFailure failure_of(sqlite3* db, int code);

}  // namespace kestrow::backup
