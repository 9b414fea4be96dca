#include "backup/sqlite_file.h"

#include <string>
#include <string_view>
#include <system_error>

namespace kestrow::backup {

namespace {

int injected(const Seams& seams, SqliteStep which, const fs::path& path) {
    return seams.sqlite_fault ? seams.sqlite_fault(which, path) : SQLITE_OK;
}

bool beside(const fs::path& path, std::string_view suffix, const Seams& seams) {
    fs::path side = path;
    side += std::string(suffix);
    auto info = seams.files.stat(side);
    if (info) return true;
    return info.error() != std::errc::no_such_file_or_directory && info.error() != std::errc::not_a_directory;
}

// A file that no journal or log accompanies holds its whole content, so it can be read as one that
// never changes: SQLite then takes no locks and creates no "-wal" or "-shm" beside it, which a
// read-only connection would otherwise leave behind. With a journal or log beside it, those hold
// part of the content and the file is read the ordinary way.
bool readable_as_immutable(const fs::path& path, const Seams& seams) {
    return !beside(path, "-wal", seams) && !beside(path, "-journal", seams);
}

std::string file_uri(const fs::path& absolute, bool immutable) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    for (unsigned char c : absolute.native()) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' ||
                     c == '-' || c == '.' || c == '_' || c == '~';
        if (plain) {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 0xf];
        }
    }
    if (immutable) uri += "?immutable=1";
    return uri;
}

}  // namespace

SqliteFailure failure_of(sqlite3* db, int code) {
    const char* message = db != nullptr ? sqlite3_errmsg(db) : nullptr;
    // After an injected failure the connection holds no error of its own.
    if (message == nullptr || sqlite3_errcode(db) == SQLITE_OK) message = sqlite3_errstr(code);
    return {code, message};
}

std::expected<Database, SqliteFailure> open_database(const fs::path& path, OpenMode mode,
                                                     const Seams& seams) {
    if (int rc = injected(seams, SqliteStep::open, path); rc != SQLITE_OK) {
        return std::unexpected(SqliteFailure{rc, sqlite3_errstr(rc)});
    }
    int flags = SQLITE_OPEN_NOMUTEX;
    switch (mode) {
        case OpenMode::read_write_create:
            flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
            break;
        case OpenMode::read_write:
            flags |= SQLITE_OPEN_READWRITE;
            break;
        case OpenMode::read_only:
        case OpenMode::untrusted:
            flags |= SQLITE_OPEN_READONLY;
            break;
    }
    // This SQLite reads "file:" names as URIs whatever the flags say; an absolute path never is one.
    std::error_code ignored;
    fs::path absolute = path.is_absolute() ? path : fs::absolute(path, ignored);
    std::string name = absolute.native();
    if (mode == OpenMode::untrusted && readable_as_immutable(absolute, seams)) {
        name = file_uri(absolute, true);
        flags |= SQLITE_OPEN_URI;
    }
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(name.c_str(), &raw, flags, nullptr);
    Database db(raw);
    if (rc != SQLITE_OK) {
        return std::unexpected(failure_of(db.get(), rc));
    }
    sqlite3_extended_result_codes(db.get(), 1);
    sqlite3_busy_timeout(db.get(), seams.limits.busy_timeout_ms);
    if (mode == OpenMode::untrusted) {
        sqlite3_db_config(db.get(), SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        sqlite3_db_config(db.get(), SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        sqlite3_db_config(db.get(), SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
        sqlite3_db_config(db.get(), SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    }
    return db;
}

namespace {
// Steps between two calls of the progress handler.
constexpr int kProgressPeriod = 1000;
}  // namespace

RunLimit::RunLimit(sqlite3* db, std::uint64_t steps, std::chrono::milliseconds time)
    : db_(db), steps_left_(steps), deadline_(std::chrono::steady_clock::now() + time) {
    sqlite3_progress_handler(db_, kProgressPeriod, &RunLimit::on_progress, this);
}

RunLimit::~RunLimit() { sqlite3_progress_handler(db_, 0, nullptr, nullptr); }

int RunLimit::on_progress(void* self) {
    auto* limit = static_cast<RunLimit*>(self);
    bool out_of_steps = limit->steps_left_ < kProgressPeriod;
    if (!out_of_steps) limit->steps_left_ -= kProgressPeriod;
    if (out_of_steps || std::chrono::steady_clock::now() >= limit->deadline_) limit->reached_ = true;
    return limit->reached_ ? 1 : 0;
}

std::expected<Statement, SqliteFailure> prepare(sqlite3* db, const char* sql, const fs::path& path,
                                                const Seams& seams) {
    if (int rc = injected(seams, SqliteStep::prepare, path); rc != SQLITE_OK) {
        return std::unexpected(SqliteFailure{rc, sqlite3_errstr(rc)});
    }
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
    Statement statement(raw);
    if (rc != SQLITE_OK) return std::unexpected(failure_of(db, rc));
    return statement;
}

std::expected<int, SqliteFailure> step(sqlite3_stmt* statement, sqlite3* db, const fs::path& path,
                                       const Seams& seams) {
    if (int rc = injected(seams, SqliteStep::step, path); rc != SQLITE_OK) {
        return std::unexpected(SqliteFailure{rc, sqlite3_errstr(rc)});
    }
    int rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW || rc == SQLITE_DONE) return rc;
    return std::unexpected(failure_of(db, rc));
}

}  // namespace kestrow::backup
