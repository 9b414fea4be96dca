#include "database/sqlite_handles.h"

#include <fmt/format.h>

namespace kestrow::database {

std::string sql_error_text(int code, const char* message) {
    return fmt::format("error returned from database: (code: {}) {}", code,
                       message != nullptr ? message : "");
}

std::string sql_error_text(sqlite3* db) {
    return sql_error_text(sqlite3_extended_errcode(db), sqlite3_errmsg(db));
}

std::expected<SqliteHandle, std::string> open_plain_path(const std::string& path, int flags) {
    sqlite3* raw = nullptr;
    // Debian's SQLite reads names that begin with "file:" as URIs even without SQLITE_OPEN_URI.
    // A name that begins with "/" or "./" never does, so no part of a path is read as an option.
    const std::string name = (!path.empty() && path.front() == '/') ? path : "./" + path;
    const int rc =
        sqlite3_open_v2(name.c_str(), &raw, (flags & ~SQLITE_OPEN_URI) | SQLITE_OPEN_EXRESCODE, nullptr);
    SqliteHandle db(raw);
    if (rc != SQLITE_OK) {
        if (!db) return std::unexpected(sql_error_text(rc, sqlite3_errstr(rc)));
        return std::unexpected(sql_error_text(db.get()));
    }
    sqlite3_extended_result_codes(db.get(), 1);
    return db;
}

}  // namespace kestrow::database
