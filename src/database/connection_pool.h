#pragma once
// A pool of SQLite connections to one file.
//
// Idle connections are handed out most recently returned first, so calls that come one after
// another run on one connection and see its per-connection switches (PRAGMA foreign_keys = OFF).

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "database/connection.h"

namespace kestrow::database {

inline constexpr const char* kPoolTimedOut = "pool timed out while waiting for an open connection";
inline constexpr const char* kPoolClosed = "attempted to acquire a connection on a closed pool";

struct PoolSettings {
    std::size_t max_connections = 10;
    std::chrono::milliseconds acquire_timeout{30'000};
    std::chrono::milliseconds idle_timeout{600'000};
    // An idle connection hands its page cache back after this long (its prepared statements stay):
    // another connection's write empties that cache at its next read anyway.
    std::chrono::milliseconds cache_release_after{30'000};
    std::chrono::milliseconds max_lifetime{1'800'000};
    std::chrono::milliseconds busy_timeout{5'000};
    std::size_t statement_cache_capacity = 100;
    // How often idle and old connections are swept out while nobody asks for one.
    std::chrono::milliseconds reap_interval{30'000};
    // The clock for the idle and age rules; tests move it by hand.
    std::function<PoolClock::time_point()> now = [] { return PoolClock::now(); };
};

class ConnectionPool;

namespace detail {
struct PoolState;
}

// A connection taken from a pool; it goes back when this is destroyed.
class PooledConnection {
public:
    PooledConnection(PooledConnection&&) noexcept = default;
    PooledConnection& operator=(PooledConnection&&) noexcept = delete;
    PooledConnection(const PooledConnection&) = delete;
    ~PooledConnection();

    Connection& operator*() const { return *connection_; }
    Connection* operator->() const { return connection_.get(); }

private:
    friend class ConnectionPool;
    PooledConnection(std::shared_ptr<detail::PoolState> state, std::unique_ptr<Connection> connection)
        : state_(std::move(state)), connection_(std::move(connection)) {}

    std::shared_ptr<detail::PoolState> state_;
    std::unique_ptr<Connection> connection_;
};

class ConnectionPool {
public:
    // Opens the pool and tests the file with one connection, which stays in the pool idle.
    static std::expected<std::shared_ptr<ConnectionPool>, std::string> open(std::string path,
                                                                            PoolSettings settings);

    ~ConnectionPool();
    ConnectionPool(const ConnectionPool&) = delete;
    ConnectionPool& operator=(const ConnectionPool&) = delete;

    // Waits at most the acquire time-out for a free connection; fails with kPoolTimedOut or kPoolClosed.
    std::expected<PooledConnection, std::string> acquire();

    // Refuses new requests, waits for connections in use to come back, then closes every connection.
    void close();

    // Closes idle connections past the idle time-out and those past their lifetime, and empties the
    // page cache of those idle past the cache release time.
    void reap();

    // Runs `work` on the pool's own connection: one connection kept apart for the life of the pool,
    // never handed out, reaped or replaced, for reads whose answer only compares on one connection
    // (PRAGMA data_version). Calls take turns on it.
    std::expected<std::string, std::string> on_own_connection(
        const std::function<std::expected<std::string, std::string>(Connection&)>& work);

    std::size_t size() const;
    std::size_t idle_count() const;
    // Callers blocked in acquire or close until a connection comes back.
    std::size_t waiting_count() const;
    const std::string& path() const;

private:
    explicit ConnectionPool(std::shared_ptr<detail::PoolState> state);

    std::shared_ptr<detail::PoolState> state_;
    std::jthread reaper_;
};

}  // namespace kestrow::database
