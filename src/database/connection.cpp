/*
 * Opens one SQLite connection, caches its prepared statements and keeps writes out after SQLite
 * has ended a transaction by itself. A caller gets a statement from cached_statement, passes it to
 * admit, steps it, then tells after_statement whether a transaction was open beforehand. The flag
 * transaction_lost_ links the last two: after_statement sets or clears it, and admit reads it.
 */
#include "database/connection.h"

#include <algorithm>
#include <cctype>

namespace kestrow::database {
namespace {

// Compares the first word after leading white space without regard to case, so " commit;" counts
// as an end.
bool ends_transaction(sqlite3_stmt* statement) {
    std::string_view sql = sqlite3_sql(statement);
    while (!sql.empty() && std::isspace(static_cast<unsigned char>(sql.front())) != 0) sql.remove_prefix(1);
    for (std::string_view keyword : {"COMMIT", "ROLLBACK", "END"}) {
        if (sql.size() >= keyword.size() &&
            std::equal(keyword.begin(), keyword.end(), sql.begin(),
                       [](char k, char c) { return k == std::toupper(static_cast<unsigned char>(c)); })) {
            return true;
        }
    }
    return false;
}

}  // namespace

// The map's keys are views into text owned by the list entries, so the map is emptied before the
// list.
Connection::~Connection() {
    cache_.clear();
    lru_.clear();
    ping_.reset();
}

std::expected<std::unique_ptr<Connection>, std::string> Connection::open(
    const std::string& path, std::chrono::milliseconds busy_timeout, std::size_t statement_cache_capacity,
    PoolClock::time_point now) {
    auto db = open_plain_path(path, kConnectionOpenFlags);
    if (!db) return std::unexpected(db.error());
    // The handle has an owner from here on, so an early return below closes it.
    std::unique_ptr<Connection> connection(new Connection(std::move(*db), statement_cache_capacity));
    sqlite3_busy_timeout(connection->handle(), static_cast<int>(busy_timeout.count()));
    if (auto ok = connection->run("PRAGMA foreign_keys = ON"); !ok) return std::unexpected(ok.error());
    sqlite3_stmt* ping = nullptr;
    if (sqlite3_prepare_v2(connection->handle(), "SELECT 1", -1, &ping, nullptr) != SQLITE_OK) {
        return std::unexpected(sql_error_text(connection->handle()));
    }
    connection->ping_.reset(ping);
    connection->created_at = now;
    connection->returned_at = now;
    return connection;
}

std::expected<sqlite3_stmt*, std::string> Connection::cached_statement(std::string_view sql) {
    if (auto it = cache_.find(sql); it != cache_.end()) {
        lru_.splice(lru_.begin(), lru_, it->second);
        return it->second->statement.get();
    }
    sqlite3_stmt* raw = nullptr;
    const int rc = sqlite3_prepare_v3(db_.get(), sql.data(), static_cast<int>(sql.size()),
                                      SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
    if (rc != SQLITE_OK) return std::unexpected(sql_error_text(db_.get()));
    if (raw == nullptr) {
        // Text without a statement: nothing to cache, and nothing to run.
        return nullptr;
    }
    if (lru_.size() >= capacity_) {
        // The map entry goes before the list node, whose text is its key. The constructor raises a
        // capacity of 0 to 1, so a full list has a last entry.
        cache_.erase(lru_.back().sql);
        lru_.pop_back();
    }
    lru_.push_front(Entry{std::string(sql), StatementHandle(raw)});
    // List nodes stay in place when spliced, so this view and iterator hold until eviction.
    cache_.emplace(lru_.front().sql, lru_.begin());
    return raw;
}

std::expected<void, std::string> Connection::run(std::string_view sql) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db_.get(), sql.data(), static_cast<int>(sql.size()), &raw, nullptr) != SQLITE_OK) {
        return std::unexpected(sql_error_text(db_.get()));
    }
    StatementHandle statement(raw);
    if (!statement) return {};
    int rc = SQLITE_ROW;
    while (rc == SQLITE_ROW) rc = sqlite3_step(statement.get());
    if (rc != SQLITE_DONE) return std::unexpected(sql_error_text(db_.get()));
    return {};
}

std::expected<void, std::string> Connection::admit(sqlite3_stmt* statement) const {
    // Reads and the transaction's own end still run; they cannot commit anything alone.
    if (transaction_lost_ && sqlite3_stmt_readonly(statement) == 0)
        return std::unexpected(kTransactionEndedByError);
    return {};
}

// Say an INSERT fails on a full disk and SQLite rolls back: a transaction was open, none is now,
// and INSERT is no ending keyword, so the flag is set. The caller's ROLLBACK then finds no
// transaction before or after it, takes the second branch and clears the flag.
void Connection::after_statement(sqlite3_stmt* statement, bool was_in_transaction) {
    if (was_in_transaction && !in_transaction()) {
        transaction_lost_ = !ends_transaction(statement);
    } else if (in_transaction() || ends_transaction(statement)) {
        transaction_lost_ = false;
    }
}

bool Connection::ping() {
    const int rc = sqlite3_step(ping_.get());
    sqlite3_reset(ping_.get());
    return rc == SQLITE_ROW;
}

}  // namespace kestrow::database
