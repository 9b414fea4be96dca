#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

#include "database/connection_pool.h"
#include "database_test_support.h"

namespace kestrow::database {
namespace {

using namespace std::chrono_literals;

// A pool over a fresh file whose idle and age rules follow a hand-moved clock.
class PoolTest : public ::testing::Test {
protected:
    // The file has to exist before the pool opens it, because the pool reports a missing file as
    // an error. A failed ASSERT here makes gtest skip the test body.
    void SetUp() override {
        path_ = (folder_.path() / "pool.db").string();
        auto db = open_plain_path(path_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        ASSERT_TRUE(db.has_value());
    }

    // The pool's clock reads clock_ through `this`, so a pool must not outlive its fixture; the
    // tests keep theirs in a local variable. A failed open is recorded as a test failure and gives
    // null.
    std::shared_ptr<ConnectionPool> open(std::size_t max = 10, std::chrono::milliseconds wait = 2000ms) {
        PoolSettings settings;
        settings.max_connections = max;
        settings.acquire_timeout = wait;
        settings.now = [this] { return PoolClock::time_point(std::chrono::milliseconds(clock_.load())); };
        auto pool = ConnectionPool::open(path_, settings);
        EXPECT_TRUE(pool.has_value()) << (pool ? "" : pool.error());
        return pool ? *pool : nullptr;
    }

    void advance(std::chrono::milliseconds by) { clock_ += by.count(); }

    // Reads the first column of the first row as an integer, so it serves any query that yields a
    // number; one test passes a SELECT count(*). The column has to be read before the statement is
    // finalized.
    static long long pragma(Connection& c, const char* sql) {
        sqlite3_stmt* s = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(c.handle(), sql, -1, &s, nullptr), SQLITE_OK);
        StatementHandle owner(s);
        EXPECT_EQ(sqlite3_step(s), SQLITE_ROW);
        return sqlite3_column_int64(s, 0);
    }

    // Lets a test hold back its next step until exactly `callers` calls are blocked in the pool.
    // Without it a release or a check could run before the other thread has begun to wait. It
    // gives false once the ten seconds of `eventually` are over.
    static bool waits_for(const ConnectionPool& pool, std::size_t callers) {
        return testing::eventually([&] { return pool.waiting_count() == callers; });
    }

    testing::TempFolder folder_;
    std::string path_;
    // In milliseconds. Only advance moves it, so the time a test takes to run never counts toward
    // an idle or age limit. It is atomic because acquire and close also run on other threads.
    std::atomic<long long> clock_{1'000'000};
};

TEST_F(PoolTest, OpeningTestsOneConnectionAndKeepsItIdle) {
    auto pool = open();
    EXPECT_EQ(pool->size(), 1u);
    EXPECT_EQ(pool->idle_count(), 1u);
}

// The folder exists and only the file is absent, so this shows that opening a pool doesn't create
// its database. Code 14 is SQLITE_CANTOPEN.
TEST_F(PoolTest, OpeningAMissingFileFailsWithTheSqlText) {
    PoolSettings settings;
    auto pool = ConnectionPool::open((folder_.path() / "missing.db").string(), settings);
    ASSERT_FALSE(pool.has_value());
    EXPECT_EQ(pool.error(), "error returned from database: (code: 14) unable to open database file");
}

TEST_F(PoolTest, EveryNewConnectionHasForeignKeysAndTheBusyTimeout) {
    auto pool = open();
    // All four are held at once. If each went back before the next request, the loop would get the
    // same connection four times and the size would stay at 1.
    std::vector<PooledConnection> held;
    for (int i = 0; i < 4; ++i) {
        auto c = pool->acquire();
        ASSERT_TRUE(c.has_value());
        held.push_back(std::move(*c));
    }
    EXPECT_EQ(pool->size(), 4u);
    for (auto& c : held) {
        EXPECT_EQ(pragma(*c, "PRAGMA foreign_keys"), 1);
        EXPECT_EQ(pragma(*c, "PRAGMA busy_timeout"), 5000);
    }
}

TEST_F(PoolTest, TheMostRecentlyReturnedIdleConnectionIsHandedOutFirst) {
    auto pool = open();
    // The raw handles serve as identities. Both connections are out at the same time, so the two
    // pointers are sure to differ.
    sqlite3* first = nullptr;
    sqlite3* second = nullptr;
    {
        auto a = pool->acquire();
        auto b = pool->acquire();
        ASSERT_TRUE(a && b);
        first = (*a)->handle();
        second = (*b)->handle();
        ASSERT_NE(first, second);
        // a goes back first, b last: b is the one to come out next.
        { auto release_a = std::move(*a); }
        { auto release_b = std::move(*b); }
    }
    // Two connections are idle now. A pool that handed out the longest-idle one would give `first`
    // here.
    auto next = pool->acquire();
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ((*next)->handle(), second);

    // Calls one after another keep landing on one connection, so its switches carry over.
    ASSERT_TRUE((*next)->run("PRAGMA foreign_keys = OFF").has_value());
    { auto done = std::move(*next); }
    auto again = pool->acquire();
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ((*again)->handle(), second);
    // A return doesn't reset the connection: 0 is what the previous holder set, while a newly
    // opened connection reports 1.
    EXPECT_EQ(pragma(**again, "PRAGMA foreign_keys"), 0);
}

// The 300 ms limit keeps the timeout short in real time. The hand-moved clock stands still during
// this test, so the wait can't depend on it.
TEST_F(PoolTest, AFullPoolMakesCallersWaitThenTimesOut) {
    auto pool = open(2, 300ms);
    auto a = pool->acquire();
    auto b = pool->acquire();
    ASSERT_TRUE(a && b);
    auto timed_out = pool->acquire();
    ASSERT_FALSE(timed_out.has_value());
    EXPECT_EQ(timed_out.error(), kPoolTimedOut);
    // The request that timed out opened nothing beyond the maximum of 2.
    EXPECT_EQ(pool->size(), 2u);

    // A waiter gets the connection that comes back while it waits.
    sqlite3* returned = (*a)->handle();
    auto waiter = std::async(std::launch::async, [&] { return pool->acquire(); });
    // If the release came before the waiter was blocked, the waiter would simply find an idle
    // connection and the handover would go untested.
    ASSERT_TRUE(waits_for(*pool, 1));
    { auto release = std::move(*a); }
    auto got = waiter.get();
    ASSERT_TRUE(got.has_value()) << got.error();
    EXPECT_EQ((*got)->handle(), returned);
}

// Traces close in order: it turns away the caller already waiting, then blocks until the
// connection in use comes back, and leaves the pool empty. Later requests get the same refusal.
TEST_F(PoolTest, CloseWaitsForConnectionsInUseAndRefusesNewRequests) {
    auto pool = open(1, 5000ms);
    auto held = pool->acquire();
    ASSERT_TRUE(held.has_value());
    // A second caller waits for the only connection when the close begins.
    auto waiter = std::async(std::launch::async, [&] { return pool->acquire(); });
    ASSERT_TRUE(waits_for(*pool, 1));
    std::atomic<bool> closed = false;
    std::thread closer([&] {
        pool->close();
        closed = true;
    });
    // The waiter could have waited 5 s, so kPoolClosed instead of kPoolTimedOut shows that the
    // close ended its wait.
    auto refused = waiter.get();
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), kPoolClosed);
    // The refused caller has gone, so the one blocked now is the close.
    EXPECT_TRUE(waits_for(*pool, 1));
    EXPECT_FALSE(closed) << "close must wait for the connection in use";
    // The holder can still finish its statement on the closing pool.
    EXPECT_TRUE((*held)->run("SELECT 1").has_value());
    { auto release = std::move(*held); }
    // The join must follow the release above. Close waits for the held connection, so joining
    // earlier would block this test for good.
    closer.join();
    EXPECT_TRUE(closed);
    EXPECT_EQ(pool->size(), 0u);
    auto after = pool->acquire();
    ASSERT_FALSE(after.has_value());
    EXPECT_EQ(after.error(), kPoolClosed);
}

// Brackets the limit of 600 s: a sweep at 599 s keeps both connections, and one at 601 s closes
// both. The pool keeps no minimum number open.
TEST_F(PoolTest, IdleConnectionsCloseAfterTenMinutes) {
    auto pool = open();
    {
        // Holding both at once makes the pool open a second connection beside the one it started
        // with.
        auto a = pool->acquire();
        auto b = pool->acquire();
    }
    EXPECT_EQ(pool->size(), 2u);
    advance(599s);
    pool->reap();
    EXPECT_EQ(pool->size(), 2u);
    advance(2s);
    pool->reap();
    EXPECT_EQ(pool->size(), 0u);
    // The next request opens a fresh one.
    auto c = pool->acquire();
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(pool->size(), 1u);
}

// The bytes of page cache a connection holds.
int page_cache_bytes(Connection& c) {
    // SQLite wants a place for the high-water mark too, though only the current figure is used.
    // The final 0 asks it not to reset that mark.
    int used = 0, highwater = 0;
    EXPECT_EQ(sqlite3_db_status(c.handle(), SQLITE_DBSTATUS_CACHE_USED, &used, &highwater, 0), SQLITE_OK);
    return used;
}

TEST_F(PoolTest, AnIdleConnectionHandsItsPageCacheBackAfterHalfAMinuteAndKeepsItsStatements) {
    auto pool = open();
    {
        auto c = pool->acquire();
        ASSERT_TRUE(c.has_value());
        ASSERT_TRUE((*c)->run("CREATE TABLE t (x)").has_value());
        // 2000 rows of 500 random bytes come to 1,000,000 bytes, well above both limits checked
        // below, so a kept cache and a released one can't be confused.
        ASSERT_TRUE(
            (*c)->run("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                      "INSERT INTO t SELECT randomblob(500) FROM n")
                .has_value());
        // This is the one statement the later count expects. The count stays at 1, which also
        // shows that the texts given to run don't enter the cache.
        ASSERT_TRUE((*c)->cached_statement("SELECT count(*) FROM t").has_value());
        ASSERT_TRUE((*c)->run("SELECT sum(length(x)) FROM t").has_value());
    }
    // The sweep has to come before acquire, while the connection is still idle. The cache is
    // measured before `c` goes back at the end of the lambda, and that return starts a new idle
    // spell, so the 30 s of the second call follow on the first call's return.
    auto cache_after_idle = [&](std::chrono::seconds idle) {
        advance(idle);
        pool->reap();
        auto c = pool->acquire();
        EXPECT_TRUE(c.has_value());
        EXPECT_EQ((*c)->cached_statement_count(), 1u);
        return page_cache_bytes(**c);
    };
    // The table's pages, about a megabyte, stay cached through a short pause.
    EXPECT_GT(cache_after_idle(29s), 500'000);
    // The cached statement outlives the release of the pages: the lambda checks its count on this
    // call as well.
    EXPECT_LT(cache_after_idle(30s), 200'000);
}

TEST_F(PoolTest, AnIdleConnectionPastItsIdleTimeIsNotHandedOut) {
    auto pool = open();
    {
        // A switch that only the old connection carries tells it apart from a fresh one.
        auto a = pool->acquire();
        ASSERT_TRUE(a.has_value());
        ASSERT_TRUE((*a)->run("PRAGMA foreign_keys = OFF").has_value());
    }
    // No sweep runs in this test, so acquire itself has to notice that 601 s is past the limit of
    // 600 s.
    advance(601s);
    auto fresh = pool->acquire();
    ASSERT_TRUE(fresh.has_value());
    // One connection in all and none idle: the stale one was closed, not left beside the fresh
    // one.
    EXPECT_EQ(pool->size(), 1u);
    EXPECT_EQ(pool->idle_count(), 0u);
    EXPECT_EQ(pragma(**fresh, "PRAGMA foreign_keys"), 1);
}

// Four steps of 500 s make 2000 s, past the age limit of 1800 s. Running statements doesn't make a
// connection younger.
TEST_F(PoolTest, AConnectionIsReplacedOnceItIsHalfAnHourOld) {
    auto pool = open();
    auto busy = pool->acquire();
    ASSERT_TRUE(busy.has_value());
    // Kept busy so the idle rule never applies; only its age counts.
    for (int i = 0; i < 4; ++i) {
        advance(500s);
        ASSERT_TRUE((*busy)->run("SELECT 1").has_value());
    }
    // Being too old doesn't close a connection under its holder. The age rule takes effect when it
    // comes back.
    EXPECT_EQ(pool->size(), 1u);
    { auto release = std::move(*busy); }
    EXPECT_EQ(pool->size(), 0u) << "an expired connection is closed when it comes back";
}

TEST_F(PoolTest, AConnectionPastItsAgeIsKeptWhileItHoldsAnOpenTransaction) {
    auto pool = open();
    {
        auto a = pool->acquire();
        ASSERT_TRUE(a.has_value());
        ASSERT_TRUE((*a)->run("BEGIN IMMEDIATE").has_value());
        ASSERT_TRUE((*a)->run("CREATE TABLE t (x)").has_value());
        // The clock moves while the connection is held, so its return at the end of this block is
        // the first moment the age rule could close it.
        advance(31min);
    }
    EXPECT_EQ(pool->idle_count(), 1u) << "given back in the middle of its transaction";
    pool->reap();
    EXPECT_EQ(pool->idle_count(), 1u) << "the sweep leaves it too";
    {
        auto again = pool->acquire();
        ASSERT_TRUE(again.has_value());
        EXPECT_TRUE((*again)->in_transaction()) << "the next call continues the same transaction";
        // With the transaction over, the return at the end of this block is an ordinary one and
        // the age rule applies again.
        ASSERT_TRUE((*again)->run("COMMIT").has_value());
    }
    EXPECT_EQ(pool->size(), 0u) << "once it ends the age rule closes it";
    auto fresh = pool->acquire();
    ASSERT_TRUE(fresh.has_value());
    // Read through a new connection. Had the old one been closed in mid-transaction, SQLite would
    // have rolled the table back and this would be 0.
    EXPECT_EQ(pragma(**fresh, "SELECT count(*) FROM sqlite_master WHERE name = 't'"), 1)
        << "the transaction was committed";
}

TEST_F(PoolTest, TheOwnConnectionStaysTheSameWhileTheOthersComeAndGo) {
    auto pool = open();
    // SQLite's data_version changes for a connection when another connection commits to the file,
    // and its values can only be compared on the same connection. A steady number therefore shows
    // both that nothing was written and that the same connection answered.
    auto version = [&] {
        auto text = pool->on_own_connection([&](Connection& c) -> std::expected<std::string, std::string> {
            return std::to_string(pragma(c, "PRAGMA data_version"));
        });
        EXPECT_TRUE(text.has_value());
        return text.value_or("");
    };
    const std::string first = version();
    // The pool's other connections are handed out and replaced; the own connection is not one of them.
    advance(31min);
    pool->reap();
    EXPECT_EQ(version(), first);
    {
        auto writer = pool->acquire();
        ASSERT_TRUE(writer.has_value());
        ASSERT_TRUE((*writer)->run("CREATE TABLE t (x)").has_value());
    }
    // The write went through a pooled connection, so the own connection sees it as a foreign
    // change. Reading the number twice shows that the reading itself doesn't alter it.
    const std::string after_write = version();
    EXPECT_NE(after_write, first);
    EXPECT_EQ(version(), after_write);
    pool->close();
    EXPECT_EQ(
        pool->on_own_connection([](Connection&) -> std::expected<std::string, std::string> { return "ran"; })
            .error(),
        kPoolClosed);
}

TEST_F(PoolTest, EachConnectionKeepsAtMostAHundredPreparedStatements) {
    auto pool = open();
    auto c = pool->acquire();
    ASSERT_TRUE(c.has_value());
    auto first = (*c)->cached_statement("SELECT 0");
    ASSERT_TRUE(first.has_value());
    auto same = (*c)->cached_statement("SELECT 0");
    // Equal pointers: the second request for the same text got the statement prepared by the
    // first.
    EXPECT_EQ(*first, *same);
    // Together with "SELECT 0" this makes 121 different texts. A count of 100 means that 21 had to
    // give up their place; the test doesn't fix which ones.
    for (int i = 1; i <= 120; ++i)
        ASSERT_TRUE((*c)->cached_statement("SELECT " + std::to_string(i)).has_value());
    EXPECT_EQ((*c)->cached_statement_count(), 100u);
    auto bad = (*c)->cached_statement("SELEC 1");
    ASSERT_FALSE(bad.has_value());
    EXPECT_EQ(bad.error(), "error returned from database: (code: 1) near \"SELEC\": syntax error");
}

}  // namespace
}  // namespace kestrow::database
