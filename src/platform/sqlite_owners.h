#pragma once
// Owners for SQLite handles: whoever opens a connection, prepares a statement or starts an online
// backup holds it in one of these.

#include <sqlite3.h>

#include <memory>

namespace kestrow::platform {

struct SqliteCloser {
    void operator()(sqlite3* db) const noexcept { sqlite3_close_v2(db); }
};
struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const noexcept { sqlite3_finalize(statement); }
};
struct BackupFinisher {
    void operator()(sqlite3_backup* backup) const noexcept { sqlite3_backup_finish(backup); }
};

using SqliteHandle = std::unique_ptr<sqlite3, SqliteCloser>;
using StatementHandle = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;
using OnlineBackupHandle = std::unique_ptr<sqlite3_backup, BackupFinisher>;

}  // namespace kestrow::platform
