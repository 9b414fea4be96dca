#pragma once
// Owners for SQLite handles and the SQL layer's error text.

#include <sqlite3.h>

#include <expected>
#include <memory>
#include <string>

namespace kestrow::database {

struct SqliteCloser {
    void operator()(sqlite3* db) const noexcept { sqlite3_close_v2(db); }
};
struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const noexcept { sqlite3_finalize(statement); }
};

using SqliteHandle = std::unique_ptr<sqlite3, SqliteCloser>;
using StatementHandle = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// "error returned from database: (code: <extended code>) <message>" for the connection's last error.
std::string sql_error_text(sqlite3* db);
std::string sql_error_text(int code, const char* message);

// Opens a file by its plain path (never as a URI) with extended result codes on.
std::expected<SqliteHandle, std::string> open_plain_path(const std::string& path, int flags);

}  // namespace kestrow::database
