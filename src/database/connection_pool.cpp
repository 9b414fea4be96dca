/*
 * Lends SQLite connections to callers, up to a fixed number, and takes them back for reuse.
 * acquire prefers an idle connection, then opens a new one, then waits; destroying the
 * PooledConnection calls release, which puts the connection back or closes it and wakes the
 * waiters. A background thread calls reap at intervals to clear out old idle connections. The
 * counts and the idle list live in a PoolState under one mutex, which is let go while a connection
 * is opened or pinged.
 */
#include "database/connection_pool.h"

#include <utility>

namespace kestrow::database {
namespace detail {

// Shared by the pool and the connections it has lent, so one given back after the pool is gone
// still finds the mutex and the list.
struct PoolState {
    PoolState(std::string p, PoolSettings s) : path(std::move(p)), settings(std::move(s)) {}

    const std::string path;
    const PoolSettings settings;

    // Guards idle, size, closed and waiting. The path and settings are const and are read without
    // it.
    mutable std::mutex mutex;
    std::condition_variable changed;
    // Idle connections; the back is the most recently returned.
    std::vector<std::unique_ptr<Connection>> idle;
    // Every connection that exists or is being opened: idle, in use, or opening.
    std::size_t size = 0;
    bool closed = false;
    // Callers blocked in acquire or close until a connection comes back.
    std::size_t waiting = 0;

    // The connection kept apart (opened on first use), behind its own lock.
    std::mutex own_mutex;
    // Not counted in size, so close does not wait for it there but takes own_mutex instead.
    std::unique_ptr<Connection> own;

    // A transaction spans several calls that each take a connection and give it back; closing
    // the connection for its age in between would roll the first part back and let the rest
    // land on its own. One left open and idle too long is given up by the idle rule.
    bool expired(const Connection& c, PoolClock::time_point now) const {
        return now - c.created_at >= settings.max_lifetime && !c.in_transaction();
    }
    bool idle_too_long(const Connection& c, PoolClock::time_point now) const {
        return now - c.returned_at >= settings.idle_timeout;
    }
    bool cache_unused(const Connection& c, PoolClock::time_point now) const {
        return now - c.returned_at >= settings.cache_release_after;
    }

    void release(std::unique_ptr<Connection> connection) {
        // Declared outside the locked block, so the connection is closed after the mutex is
        // released.
        std::unique_ptr<Connection> to_close;
        {
            std::lock_guard lock(mutex);
            const auto now = settings.now();
            if (closed || expired(*connection, now)) {
                to_close = std::move(connection);
                --size;
            } else {
                connection->returned_at = now;
                idle.push_back(std::move(connection));
            }
        }
        // Callers of acquire and close wait on the same condition for different things, so all of
        // them are woken to check again.
        changed.notify_all();
    }
};

}  // namespace detail

PooledConnection::~PooledConnection() {
    // A moved-from object holds no connection and gives nothing back.
    if (connection_) state_->release(std::move(connection_));
}

ConnectionPool::ConnectionPool(std::shared_ptr<detail::PoolState> state) : state_(std::move(state)) {
    const auto interval = state_->settings.reap_interval;
    reaper_ = std::jthread([this, interval](std::stop_token stop) {
        std::mutex m;
        std::condition_variable_any wake;
        std::unique_lock lock(m);
        while (!stop.stop_requested()) {
            // The predicate stays false, so the wait ends after the interval or as soon as a stop
            // is requested.
            wake.wait_for(lock, stop, interval, [] { return false; });
            if (stop.stop_requested()) break;
            reap();
        }
    });
}

ConnectionPool::~ConnectionPool() {
    reaper_.request_stop();
    // The thread uses this pool, so it must finish before the members are destroyed.
    if (reaper_.joinable()) reaper_.join();
}

std::expected<std::shared_ptr<ConnectionPool>, std::string> ConnectionPool::open(std::string path,
                                                                                 PoolSettings settings) {
    auto state = std::make_shared<detail::PoolState>(std::move(path), std::move(settings));
    std::shared_ptr<ConnectionPool> pool(new ConnectionPool(state));
    // This goes back to the idle list when the function returns.
    auto first = pool->acquire();
    if (!first) return std::unexpected(first.error());
    return pool;
}

std::expected<PooledConnection, std::string> ConnectionPool::acquire() {
    auto& s = *state_;
    // Real time, not settings.now: the wait below runs on it, and a clock moved by hand would not
    // match.
    const auto deadline = PoolClock::now() + s.settings.acquire_timeout;
    std::unique_lock lock(s.mutex);
    for (;;) {
        if (s.closed) return std::unexpected(std::string(kPoolClosed));
        while (!s.idle.empty()) {
            std::unique_ptr<Connection> connection = std::move(s.idle.back());
            s.idle.pop_back();
            const auto now = s.settings.now();
            if (s.expired(*connection, now) || s.idle_too_long(*connection, now)) {
                --s.size;
                lock.unlock();
                connection.reset();
                lock.lock();
                s.changed.notify_all();
                if (s.closed) return std::unexpected(std::string(kPoolClosed));
                continue;
            }
            // The connection has left the idle list but still counts in size, so the ping can run
            // unlocked while close waits for it.
            lock.unlock();
            if (connection->ping()) return PooledConnection(state_, std::move(connection));
            // Closed before its slot is given up, so nobody takes the slot while the handle is
            // still open.
            connection.reset();
            lock.lock();
            --s.size;
            s.changed.notify_all();
            if (s.closed) return std::unexpected(std::string(kPoolClosed));
        }
        if (s.size < s.settings.max_connections) {
            // The slot is taken before the lock is dropped. With a limit of 10 and size 9, a
            // second caller arriving during the open sees 10 and waits.
            ++s.size;
            lock.unlock();
            auto opened = Connection::open(s.path, s.settings.busy_timeout,
                                           s.settings.statement_cache_capacity, s.settings.now());
            if (!opened) {
                {
                    std::lock_guard relock(s.mutex);
                    --s.size;
                }
                s.changed.notify_all();
                return std::unexpected(opened.error());
            }
            // If close began during the open, it is waiting for this connection, which release
            // will then close.
            return PooledConnection(state_, std::move(*opened));
        }
        ++s.waiting;
        const auto woke = s.changed.wait_until(lock, deadline);
        --s.waiting;
        if (woke == std::cv_status::timeout && PoolClock::now() >= deadline) {
            if (s.closed) return std::unexpected(std::string(kPoolClosed));
            // A connection or slot freed just at the deadline is still tried in another round
            // rather than reported as a time-out.
            if (s.idle.empty() && s.size >= s.settings.max_connections) {
                return std::unexpected(std::string(kPoolTimedOut));
            }
        }
    }
}

void ConnectionPool::close() {
    auto& s = *state_;
    std::vector<std::unique_ptr<Connection>> to_close;
    {
        std::unique_lock lock(s.mutex);
        s.closed = true;
        s.changed.notify_all();
        ++s.waiting;
        // Lent connections count in size but not in idle. With size 3 and idle 1, two releases
        // bring size down to 1 and end the wait. There is no time limit, so a thread that still
        // holds a connection must not call this.
        s.changed.wait(lock, [&] { return s.size == s.idle.size(); });
        --s.waiting;
        to_close = std::move(s.idle);
        s.idle.clear();
        s.size = 0;
    }
    s.changed.notify_all();
    {
        // Waits for work running on the own connection. Later calls see closed, set above, and do
        // not open it again.
        std::lock_guard own_lock(s.own_mutex);
        s.own.reset();
    }
    reaper_.request_stop();
}

std::expected<std::string, std::string> ConnectionPool::on_own_connection(
    const std::function<std::expected<std::string, std::string>(Connection&)>& work) {
    auto& s = *state_;
    // Held while the work runs, so the work must not call this method again. The state mutex is
    // taken inside this lock, and close never holds both, which rules out a deadlock between them.
    std::lock_guard own_lock(s.own_mutex);
    {
        std::lock_guard lock(s.mutex);
        if (s.closed) return std::unexpected(std::string(kPoolClosed));
    }
    if (!s.own) {
        auto opened = Connection::open(s.path, s.settings.busy_timeout, s.settings.statement_cache_capacity,
                                       s.settings.now());
        if (!opened) return std::unexpected(opened.error());
        s.own = std::move(*opened);
    }
    return work(*s.own);
}

void ConnectionPool::reap() {
    auto& s = *state_;
    // Outlives the lock below, so the files are closed without holding up other callers.
    std::vector<std::unique_ptr<Connection>> to_close;
    {
        std::lock_guard lock(s.mutex);
        const auto now = s.settings.now();
        std::vector<std::unique_ptr<Connection>> keep;
        for (auto& c : s.idle) {
            if (s.expired(*c, now) || s.idle_too_long(*c, now)) {
                to_close.push_back(std::move(c));
                continue;
            }
            if (s.cache_unused(*c, now)) c->release_page_cache();
            // Keeps the order, so the most recently returned connection stays at the back, where
            // acquire looks first.
            keep.push_back(std::move(c));
        }
        s.idle = std::move(keep);
        s.size -= to_close.size();
    }
    if (!to_close.empty()) s.changed.notify_all();
}

std::size_t ConnectionPool::size() const {
    std::lock_guard lock(state_->mutex);
    return state_->size;
}

std::size_t ConnectionPool::idle_count() const {
    std::lock_guard lock(state_->mutex);
    return state_->idle.size();
}

std::size_t ConnectionPool::waiting_count() const {
    std::lock_guard lock(state_->mutex);
    return state_->waiting;
}

const std::string& ConnectionPool::path() const { return state_->path; }

}  // namespace kestrow::database
