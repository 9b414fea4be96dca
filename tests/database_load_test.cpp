/*
 * Checks how a database target becomes an open pool and how that pool is replaced or closed, using
 * real files in a temporary folder. load_database turns "sqlite:<path>" into a file below the data
 * folder, creates what is missing and registers a pool under the target's text; lookup_pool hands
 * out a shared handle to it. The tests share one rule: a failed load changes nothing in the map.
 * They also separate two endings: a replaced pool still serves its holders, while a closed one
 * refuses them, and closing waits for connections in use.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "database/pool_map.h"
#include "database/sqlite_handles.h"
#include "database_test_support.h"

namespace kestrow::database {
namespace {

using Folder = std::expected<std::filesystem::path, std::string>;

// WAL mode is stored in the database file, so a separate connection sees what the load has set. If
// the open fails, the error text is returned in place of the mode and fails the comparison.
std::string journal_mode(const std::filesystem::path& file) {
    auto db = open_plain_path(file.string(), SQLITE_OPEN_READONLY);
    if (!db) return db.error();
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db->get(), "PRAGMA journal_mode", -1, &s, nullptr);
    // Declared after db, so the statement is finalised before its connection closes. The column's
    // text belongs to the statement, and the returned string copies it before that happens.
    StatementHandle owner(s);
    sqlite3_step(s);
    return reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
}

// data() is only a path: the fixture does not create it, so a test can tell whether a load has
// touched the disk. The pools are declared after the folder and are released before it.
class LoadTest : public ::testing::Test {
protected:
    std::filesystem::path data() const { return folder_.path() / "kestrow.morvane.beta"; }
    testing::TempFolder folder_;
    std::shared_ptr<DatabasePools> pools_ = create_database_pools();
};

TEST_F(LoadTest, CreatesTheFoldersAndAnEmptyDatabaseInWalMode) {
    auto loaded = load_database(*pools_, Folder(data()), "sqlite:profiles/a/b.db");
    ASSERT_TRUE(loaded.has_value()) << loaded.error();
    // The reply is the target as given, not the path of the file it led to.
    EXPECT_EQ(*loaded, "sqlite:profiles/a/b.db");
    EXPECT_TRUE(std::filesystem::is_directory(data() / "profiles" / "a"));
    EXPECT_TRUE(std::filesystem::is_regular_file(data() / "profiles" / "a" / "b.db"));
    EXPECT_EQ(journal_mode(data() / "profiles" / "a" / "b.db"), "wal");
    EXPECT_TRUE(lookup_pool(*pools_, "sqlite:profiles/a/b.db").has_value());
}

TEST_F(LoadTest, AQuestionMarkInTheTargetIsPartOfTheFileName) {
    const std::string target = "sqlite:x.db?mode=ro&vfs=unix-none";
    auto loaded = load_database(*pools_, Folder(data()), target);
    ASSERT_TRUE(loaded.has_value()) << loaded.error();
    // Read as a URI, the name would end at the question mark and the file would be x.db, opened
    // read-only. The whole text after "sqlite:" must be the name instead.
    EXPECT_TRUE(std::filesystem::is_regular_file(data() / "x.db?mode=ro&vfs=unix-none"));
    EXPECT_FALSE(std::filesystem::exists(data() / "x.db"));
    // Opened read-write despite the "mode=ro" in the name.
    auto pool = lookup_pool(*pools_, target);
    ASSERT_TRUE(pool.has_value());
    auto c = (*pool)->acquire();
    ASSERT_TRUE(c.has_value());
    EXPECT_TRUE((*c)->run("CREATE TABLE t (x)").has_value());
}

// The targets include a step to the parent folder, an absolute path, a reserved device name and a
// name without the "sqlite:" prefix.
TEST_F(LoadTest, BadTargetsFailBeforeTouchingTheDisk) {
    for (const char* target : {"sqlite:../x.db", "sqlite:/etc/passwd", "sqlite:CON", "sqlite:a/b", "x.db"}) {
        auto loaded = load_database(*pools_, Folder(data()), target);
        EXPECT_FALSE(loaded.has_value()) << target;
    }
    // A successful load creates this folder, so its absence after all five shows that targets are
    // checked before any folder is made.
    EXPECT_FALSE(std::filesystem::exists(data()));
}

// Three failures in the order a load meets them: no data folder is known, the data folder cannot
// be made, and the folder for the database below it cannot be made.
TEST_F(LoadTest, FolderFailuresNameTheFolder) {
    EXPECT_EQ(load_database(*pools_, Folder(std::unexpected("unknown path")), "sqlite:x.db").error(),
              "no app config directory: unknown path");

    // A plain file standing where a folder is needed makes the creation fail whatever rights the
    // user running the test has.
    std::ofstream(folder_.path() / "plain-file") << "x";
    const auto below_file = folder_.path() / "plain-file" / "data";
    auto app = load_database(*pools_, Folder(below_file), "sqlite:x.db");
    ASSERT_FALSE(app.has_value());
    // Finding the text at position 0 means the message starts with it. The rest comes from the
    // system and is left open.
    EXPECT_EQ(app.error().rfind("could not create app config directory \"" + below_file.string() + "\": ", 0),
              0u)
        << app.error();

    std::filesystem::create_directories(data());
    std::ofstream(data() / "profiles") << "x";
    auto db = load_database(*pools_, Folder(data()), "sqlite:profiles/p/x.db");
    ASSERT_FALSE(db.has_value());
    EXPECT_EQ(
        db.error().rfind(
            "could not create database directory \"" + (data() / "profiles" / "p").string() + "\": ", 0),
        0u)
        << db.error();
}

TEST_F(LoadTest, APathThatIsNotUtf8IsRefused) {
    // The byte 0xFF never occurs in valid UTF-8. The message must show it as the four characters
    // \xFF, so that the error text itself stays valid.
    const auto odd = folder_.path() / "bad\xff";
    auto loaded = load_database(*pools_, Folder(odd), "sqlite:x.db");
    ASSERT_FALSE(loaded.has_value());
    EXPECT_EQ(loaded.error(),
              "database path is not valid UTF-8: \"" + folder_.path().string() + "/bad\\xFF/x.db\"");
}

TEST_F(LoadTest, AFileThatIsNotADatabaseFailsWithTheSqlText) {
    std::filesystem::create_directories(data());
    std::ofstream(data() / "junk.db") << std::string(4096, 'j');
    auto loaded = load_database(*pools_, Folder(data()), "sqlite:junk.db");
    ASSERT_FALSE(loaded.has_value());
    const std::string url = "sqlite:" + (data() / "junk.db").string();
    // SQLite reads the header only when it first needs the file, so the junk may be noticed on
    // connecting or on setting the journal mode. Both stages are accepted, but the cause must be
    // code 26 either way.
    const bool at_connect = loaded.error().rfind("could not connect to database at " + url + ": ", 0) == 0;
    const bool at_setting = loaded.error().rfind("could not set journal_mode on " + url + ": ", 0) == 0;
    EXPECT_TRUE(at_connect || at_setting) << loaded.error();
    EXPECT_TRUE(loaded.error().ends_with("error returned from database: (code: 26) file is not a database"))
        << loaded.error();
    // The failed load must not leave a pool behind under this target.
    EXPECT_FALSE(lookup_pool(*pools_, "sqlite:junk.db").has_value());
}

TEST_F(LoadTest, ASecondLoadReplacesThePoolWhileHoldersFinishOnTheOldOne) {
    ASSERT_TRUE(load_database(*pools_, Folder(data()), "sqlite:x.db").has_value());
    // This copy of the handle keeps the first pool alive after the map has let go of it.
    auto first = lookup_pool(*pools_, "sqlite:x.db");
    ASSERT_TRUE(first.has_value());
    ASSERT_EQ(*load_database(*pools_, Folder(data()), "sqlite:x.db"), "sqlite:x.db");
    auto second = lookup_pool(*pools_, "sqlite:x.db");
    ASSERT_TRUE(second.has_value());
    EXPECT_NE(first->get(), second->get());
    // The replaced pool was released, not closed.
    auto c = (*first)->acquire();
    ASSERT_TRUE(c.has_value()) << c.error();
}

TEST_F(LoadTest, AFailedLoadLeavesTheRegisteredPoolInPlace) {
    ASSERT_TRUE(load_database(*pools_, Folder(data()), "sqlite:x.db").has_value());
    auto before = lookup_pool(*pools_, "sqlite:x.db");
    std::filesystem::remove(data() / "x.db");
    // The side files go too, as SQLite could otherwise use pages from the old log together with
    // the new file.
    std::filesystem::remove(data() / "x.db-wal");
    std::filesystem::remove(data() / "x.db-shm");
    std::ofstream(data() / "x.db") << std::string(4096, 'j');
    EXPECT_FALSE(load_database(*pools_, Folder(data()), "sqlite:x.db").has_value());
    auto after = lookup_pool(*pools_, "sqlite:x.db");
    ASSERT_TRUE(after.has_value());
    // The same pool as before: the new one is registered only once it has opened, so a failure
    // does not cost callers the pool they had.
    EXPECT_EQ(before->get(), after->get());
}

// Neither case nor a trailing space is evened out. A caller must look a pool up with the very text
// it was loaded with.
TEST_F(LoadTest, TargetsAreKeyedByTheirExactText) {
    ASSERT_TRUE(load_database(*pools_, Folder(data()), "sqlite:x.db").has_value());
    EXPECT_EQ(lookup_pool(*pools_, "sqlite:X.db").error(), "database not loaded: \"sqlite:X.db\"");
    EXPECT_EQ(lookup_pool(*pools_, "sqlite:x.db ").error(), "database not loaded: \"sqlite:x.db \"");
}

TEST_F(LoadTest, CloseRemovesThePoolAndUnknownTargetsAreNoError) {
    db_close(*pools_, "sqlite:never-loaded.db");
    db_close(*pools_, "not even a target");
    ASSERT_TRUE(load_database(*pools_, Folder(data()), "sqlite:x.db").has_value());
    // Taken before the close, so the pool object outlives its entry in the map. Unlike a
    // replacement, the close must also stop this holder.
    auto held = lookup_pool(*pools_, "sqlite:x.db");
    db_close(*pools_, "sqlite:x.db");
    EXPECT_EQ(lookup_pool(*pools_, "sqlite:x.db").error(), "database not loaded: \"sqlite:x.db\"");
    // A call that copied the handle before the close finds the pool closed.
    auto c = (*held)->acquire();
    ASSERT_FALSE(c.has_value());
    EXPECT_EQ(c.error(), kPoolClosed);
}

// The order matters: a connection is taken, the close starts and blocks on it, and only then does
// the lookup start. Starting the lookup earlier could let it through before the close holds the
// map.
TEST_F(LoadTest, CloseHoldsLookupsBackUntilConnectionsInUseReturn) {
    ASSERT_TRUE(load_database(*pools_, Folder(data()), "sqlite:x.db").has_value());
    // The reader asks for this second database, which nobody is closing, to show that the whole
    // map is locked and not just one entry.
    ASSERT_TRUE(load_database(*pools_, Folder(data()), "sqlite:other.db").has_value());
    auto pool = lookup_pool(*pools_, "sqlite:x.db");
    auto in_use = (*pool)->acquire();
    ASSERT_TRUE(in_use.has_value());
    std::atomic<bool> closed = false;
    std::thread closer([&] {
        db_close(*pools_, "sqlite:x.db");
        closed = true;
    });
    // The closer holds the write lock once the pool refuses new requests.
    while ((*pool)->acquire().has_value()) std::this_thread::yield();
    std::atomic<bool> looked_up = false;
    std::thread reader([&] {
        EXPECT_TRUE(lookup_pool(*pools_, "sqlite:other.db").has_value());
        looked_up = true;
    });
    // The close is blocked on the connection in use, and the lookup on the map behind it.
    EXPECT_TRUE(testing::eventually([&] { return (*pool)->waiting_count() == 1; }));
    // Both waits must be seen before the two flags are checked. Without that, a false flag could
    // merely mean that a thread had not run yet.
    EXPECT_TRUE(testing::eventually([&] { return waiting_for_map(*pools_) == 1; }));
    EXPECT_FALSE(closed);
    EXPECT_FALSE(looked_up) << "lookups of every target wait while a pool closes";
    { auto release = std::move(*in_use); }
    // The joins come after the connection has gone back. The closer waits for that connection and
    // the reader for the closer, so joining earlier would hang the test.
    closer.join();
    reader.join();
    EXPECT_TRUE(closed);
    EXPECT_TRUE(looked_up);
}

}  // namespace
}  // namespace kestrow::database
