#pragma once
// One SQLite connection of a pool, with its cache of prepared statements.

#include <chrono>
#include <cstddef>
#include <expected>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "database/sqlite_handles.h"

namespace kestrow::database {

using PoolClock = std::chrono::steady_clock;

// How every pooled connection is opened: read-write, never created, and without SQLite's own mutex
// (one thread uses a connection at a time).
inline constexpr int kConnectionOpenFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;

inline constexpr const char* kTransactionEndedByError =
    "the database ended the transaction after an error; nothing is written until it is rolled back";

class Connection {
public:
    // Opens the file read-write (never creating it), with foreign keys on and the busy time-out set.
    static std::expected<std::unique_ptr<Connection>, std::string> open(
        const std::string& path, std::chrono::milliseconds busy_timeout, std::size_t statement_cache_capacity,
        PoolClock::time_point now);

    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    sqlite3* handle() const { return db_.get(); }

    // A reset statement for the text, prepared on first use and kept (least recently used goes first).
    std::expected<sqlite3_stmt*, std::string> cached_statement(std::string_view sql);

    // Runs one statement to its end, stepping over any rows.
    std::expected<void, std::string> run(std::string_view sql);

    // A cheap round trip through the engine; false when the connection no longer works.
    bool ping();

    // Whether a transaction begun on this connection is still open.
    bool in_transaction() const { return sqlite3_get_autocommit(db_.get()) == 0; }

    // SQLite ends a transaction by itself after some errors (a full disk, an I/O error). Writes sent
    // into it after that would each commit alone, so they are refused until the caller's own ROLLBACK
    // or COMMIT (or a new BEGIN) arrives.
    std::expected<void, std::string> admit(sqlite3_stmt* statement) const;
    // Called once the statement has run, with whether a transaction was open before it.
    void after_statement(sqlite3_stmt* statement, bool was_in_transaction);

    std::size_t cached_statement_count() const { return cache_.size(); }

    // Frees the pages SQLite caches for this connection; they are read again when next needed.
    void release_page_cache() { sqlite3_db_release_memory(db_.get()); }

    PoolClock::time_point created_at;
    PoolClock::time_point returned_at;

private:
    Connection(SqliteHandle db, std::size_t capacity)
        : db_(std::move(db)), capacity_(capacity == 0 ? 1 : capacity) {}

    struct Entry {
        std::string sql;
        StatementHandle statement;
    };
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
    };

    // Declared first so the statements are finalized before the connection closes.
    SqliteHandle db_;
    std::size_t capacity_;
    StatementHandle ping_;
    bool transaction_lost_ = false;
    std::list<Entry> lru_;
    std::unordered_map<std::string_view, std::list<Entry>::iterator, Hash, std::equal_to<>> cache_;
};

}  // namespace kestrow::database
