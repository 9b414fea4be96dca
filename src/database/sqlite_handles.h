#pragma once
// Owners for SQLite handles and the SQL layer's error text.

#include <sqlite3.h>

#include <expected>
#include <string>

#include "platform/sqlite_owners.h"

namespace kestrow::database {

using platform::SqliteHandle;
using platform::StatementHandle;

// "error returned from database: (code: <extended code>) <message>" for the connection's last error.
std::string sql_error_text(sqlite3* db);
std::string sql_error_text(int code, const char* message);

// Opens a file by its plain path (never as a URI) with extended result codes on.
std::expected<SqliteHandle, std::string> open_plain_path(const std::string& path, int flags);

}  // namespace kestrow::database
