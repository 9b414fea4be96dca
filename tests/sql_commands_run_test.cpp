/*
 * Runs registered SQL operations against a real SQLite file in a temporary folder and checks the
 * rows, change counts and error texts that come back. Most tests go through the fixture, which
 * loads one database into a pool and wraps run_select and run_execute, so a test passes an
 * operation name, JSON parameters and optional identifiers. A second, plain connection to the same
 * file lets tests add tables or hold a lock from outside the pool. The last test drives the
 * command bodies instead, from argument maps to JSON reply text.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <thread>

#include "app/command_bodies.h"
#include "database/pool_map.h"
#include "database/sqlite_handles.h"
#include "database_test_support.h"
#include "sql_commands/binding.h"
#include "sql_commands/run_operation.h"

namespace kestrow::sql_commands {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

constexpr const char* kTarget = "sqlite:kestrow-beta.db";

class RunTest : public ::testing::Test {
protected:
    // The load has to come before raw_exec, which opens the file without SQLITE_OPEN_CREATE and so
    // needs it to exist already.
    void SetUp() override {
        database::PoolSettings settings;
        // The test that holds the write lock waits this time out in full, so a short value keeps
        // it quick.
        settings.busy_timeout = 200ms;
        pools_ = database::create_database_pools(settings);
        auto loaded = database::load_database(*pools_, folder_.path(), kTarget);
        ASSERT_TRUE(loaded.has_value()) << loaded.error();
        // Just the tables these tests read and write; the prepare-all test covers the real schema.
        raw_exec(
            "CREATE TABLE ai_consent (id TEXT PRIMARY KEY, category_id TEXT NOT NULL UNIQUE, granted INTEGER "
            "NOT NULL "
            "DEFAULT 0, granted_at TEXT, revoked_at TEXT, consent_version INTEGER NOT NULL DEFAULT 1, "
            "updated_at TEXT "
            "NOT NULL DEFAULT (datetime('now')));"
            "CREATE TABLE user_preferences (id INTEGER PRIMARY KEY, display_name TEXT, sidebar_width "
            "INTEGER, theme "
            "TEXT, updated_at TEXT);");
    }

    std::filesystem::path file() const { return folder_.path() / "kestrow-beta.db"; }

    // Uses a connection of its own, so the SQL needs no registered operation and no pooled
    // connection is taken. A failed ASSERT leaves just this helper: the calling test is marked as
    // failed but runs on.
    void raw_exec(const std::string& sql) {
        auto db = database::open_plain_path(file().string(), SQLITE_OPEN_READWRITE);
        ASSERT_TRUE(db.has_value());
        char* error = nullptr;
        ASSERT_EQ(sqlite3_exec(db->get(), sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << error;
    }

    // Parses the reply so that tests compare JSON values, not text; an error passes through
    // unchanged. The default ids is JSON null, meaning that no identifiers are given.
    std::expected<json, std::string> select(std::string_view op, json params = json::array(),
                                            json ids = nullptr, std::string_view target = kTarget) {
        auto rows = run_select(*pools_, {target, op, params, ids});
        if (!rows) return std::unexpected(rows.error());
        return json::parse(*rows);
    }

    std::expected<std::int64_t, std::string> execute(std::string_view op, json params = json::array(),
                                                     json ids = nullptr) {
        return run_execute(*pools_, {kTarget, op, params, ids});
    }

    // Sends one value through binding and row conversion and returns what came back. json::array
    // keeps the value as the single parameter even when it is itself an array: [1,2] is sent as
    // [[1,2]]. A failed select returns null but is still recorded, so it can't pass for an echoed
    // null.
    json echo(const json& value) {
        auto rows = select("__contracts_and_tests_seed_bound_value__", json::array({value}));
        EXPECT_TRUE(rows.has_value()) << rows.error();
        return rows ? (*rows)[0]["echoed"] : json();
    }

    // Declared before pools_ and therefore destroyed after it, so the fixture lets go of its pools
    // while the folder object still exists.
    kestrow::testing::TempFolder folder_;
    std::shared_ptr<DatabasePools> pools_;
};

TEST_F(RunTest, SelectMiscAnswersTheDatabaseTime) {
    auto rows = select("dal.select_misc");
    ASSERT_TRUE(rows.has_value()) << rows.error();
    ASSERT_EQ(rows->size(), 1u);
    ASSERT_EQ((*rows)[0].size(), 1u);
    // regex_match must cover the whole string, so a fraction of a second, a "T" or a zone suffix
    // would fail here.
    EXPECT_TRUE(std::regex_match((*rows)[0]["now"].get<std::string>(),
                                 std::regex(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})")));
}

TEST_F(RunTest, ParametersBindAsNullTextFloatsOrJsonText) {
    EXPECT_EQ(echo(nullptr), json(nullptr));
    EXPECT_EQ(echo("text"), json("text"));
    // nlohmann compares numbers across types, so json(42) would equal json(42.0); the separate
    // is_number_float check is what proves the type.
    EXPECT_EQ(echo(42), json(42.0));
    EXPECT_TRUE(echo(42).is_number_float()) << "every number is bound as a 64-bit float";
    EXPECT_EQ(echo(-7), json(-7.0));
    EXPECT_EQ(echo(0.5), json(0.5));
    // 9007199254740993 is 2^53 + 1, which a 64-bit float can't hold, so it rounds to 2^53. The
    // next case is 2^64 - 1, which rounds up to 2^64.
    EXPECT_EQ(echo(json::parse("9007199254740993")), json(9007199254740992.0));
    EXPECT_EQ(echo(json::parse("18446744073709551615")), json(18446744073709551616.0));
    EXPECT_EQ(echo(true), json("true"));
    EXPECT_EQ(echo(false), json("false"));
    EXPECT_EQ(echo(json::parse("[1, 2]")), json("[1,2]"));
    // The bound text is the compact dump of the parsed value: spaces are gone and keys are sorted,
    // so "a" comes before "b" whatever the input order.
    EXPECT_EQ(echo(json::parse(R"({"b": 1, "a": [true, null]})")), json(R"({"a":[true,null],"b":1})"));
}

TEST_F(RunTest, StorageFollowsTheColumnAffinity) {
    ASSERT_EQ(*execute("preferences.op_misc"), 1);
    ASSERT_EQ(*execute("preferences.op_misc"), 0) << "INSERT OR IGNORE of an existing row changes nothing";
    // The braces {42} build the array [42], while {{"key", ...}} builds an object, because
    // nlohmann makes an object from a list whose elements are all pairs starting with a string.
    ASSERT_EQ(*execute("preferences.update_user_preferences", {42}, {{"key", "sidebar_width"}}), 1);
    ASSERT_EQ(*execute("preferences.update_user_preferences", {42}, {{"key", "display_name"}}), 1);
    ASSERT_EQ(*execute("preferences.update_user_preferences", {true}, {{"key", "theme"}}), 1);
    auto rows = select("preferences.select_user_preferences");
    ASSERT_TRUE(rows.has_value()) << rows.error();
    const auto& row = (*rows)[0];
    // Both columns were given 42, bound as the float 42.0. INTEGER affinity turns it back into the
    // integer 42 since nothing is lost, while TEXT affinity stores the float's text, "42.0".
    EXPECT_EQ(row["sidebar_width"], json(42));
    EXPECT_TRUE(row["sidebar_width"].is_number_integer());
    EXPECT_EQ(row["display_name"], json("42.0"));
    EXPECT_EQ(row["theme"], json("true"));
    EXPECT_TRUE(row["updated_at"].is_string());

    // Parameters follow the order of the names in set_clause: "Ada" goes to display_name and 300
    // to sidebar_width.
    ASSERT_EQ(*execute("preferences.update_user_preferences_2", {"Ada", 300},
                       {{"set_clause", "display_name,sidebar_width"}}),
              1);
    // This assignment replaces the JSON that row refers to, so row must not be used from here on;
    // the checks index rows again.
    rows = select("preferences.select_user_preferences");
    EXPECT_EQ((*rows)[0]["display_name"], json("Ada"));
    EXPECT_EQ((*rows)[0]["sidebar_width"], json(300));
}

TEST_F(RunTest, RowsConvertByStorageClassWithMembersInByteOrder) {
    // The untyped e_null column has no affinity to convert its value, so the 1 in the second row
    // stays an integer. X'FF61' is not valid UTF-8, and 9e999 is too large for a float and becomes
    // infinity.
    raw_exec(
        "CREATE TABLE decode_probe (z_int INTEGER, b_real REAL, a_text TEXT, c_bad TEXT, d_blob BLOB, "
        "e_null, "
        "F_upper INTEGER, g_inf REAL, h_big INTEGER);"
        "INSERT INTO decode_probe VALUES (1, 2.5, 'x\"y\n\x01', CAST(X'FF61' AS TEXT), X'00FF10', NULL, 0, "
        "9e999, "
        "-9223372036854775808);"
        "INSERT INTO decode_probe VALUES (NULL, 3.0, '', 'ok', X'', 1, 1, -9e999, 9223372036854775807)");
    auto text =
        run_select(*pools_, {kTarget, "__contracts_and_tests_seed_decode_probe__", json::array(), nullptr});
    ASSERT_TRUE(text.has_value()) << text.error();
    // Compares the raw text because parsing would hide member order and number spelling, such as
    // 3.0. Upper case sorts first in byte order, so F_upper leads. Invalid UTF-8 and both
    // infinities become null, a blob becomes an array of byte values, and the two 64-bit extremes
    // keep all their digits.
    EXPECT_EQ(
        *text,
        "[{\"F_upper\":0,\"a_text\":\"x\\\"y\\n\\u0001\",\"b_real\":2.5,\"c_bad\":null,\"d_blob\":[0,255,16],"
        "\"e_null\":null,\"g_inf\":null,\"h_big\":-9223372036854775808,\"z_int\":1},"
        "{\"F_upper\":1,\"a_text\":\"\",\"b_real\":3.0,\"c_bad\":\"ok\",\"d_blob\":[],\"e_null\":1,"
        "\"g_inf\":null,\"h_big\":9223372036854775807,\"z_int\":null}]");
}

TEST_F(RunTest, ALaterColumnOfTheSameNameWins) {
    auto db = database::open_plain_path(file().string(), SQLITE_OPEN_READWRITE);
    ASSERT_TRUE(db.has_value());
    sqlite3_stmt* raw = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db->get(), "SELECT 1 AS id, 'b' AS b, 2 AS id, 'a' AS a", -1, &raw, nullptr),
              SQLITE_OK);
    // Declared after db, so it goes away first: a statement has to be finalized before its
    // connection closes.
    database::StatementHandle statement(raw);
    // Column values can be read only while the statement stands on a row, so this step must come
    // before append_row.
    ASSERT_EQ(sqlite3_step(raw), SQLITE_ROW);
    std::string out;
    RowWriter(raw).append_row(out);
    // Of the two id columns, 1 and then 2, one member with the value 2 remains.
    EXPECT_EQ(out, R"({"a":"a","b":"b","id":2})");
}

TEST_F(RunTest, ExecuteAnswersTheChangeCountAndBindsMissingMarksAsNull) {
    EXPECT_EQ(*execute("consent.insert_into_ai_consent", {"id-1", "analytics", 1}), 1);
    EXPECT_EQ(*execute("consent.update_ai_consent", {2, "nobody"}), 0);
    EXPECT_EQ(*execute("consent.update_ai_consent", {2, "analytics", "ignored"}), 1)
        << "extra parameters are ignored";
    // With one parameter for two marks, the category compares with NULL. That comparison is never
    // true in SQL, so no row changes even though "analytics" exists.
    EXPECT_EQ(*execute("consent.update_ai_consent", {2}), 0)
        << "the missing category is NULL and matches nothing";
    auto rows = select("consent.select_ai_consent", {"analytics"});
    ASSERT_TRUE(rows.has_value());
    EXPECT_EQ((*rows)[0]["consent_version"], json(2));
    EXPECT_EQ((*rows)[0]["granted"], json(0));
    EXPECT_TRUE((*rows)[0]["revoked_at"].is_string());
}

TEST_F(RunTest, SqliteErrorsKeepTheirCodeAndMessage) {
    ASSERT_EQ(*execute("consent.insert_into_ai_consent", {"id-1", "analytics", 1}), 1);
    // 2067 and 1555 are SQLite's extended codes for a UNIQUE and a PRIMARY KEY violation. The
    // plain code would be 19 for both, so this also checks that the extended one is reported.
    EXPECT_EQ(execute("consent.insert_into_ai_consent", {"id-2", "analytics", 1}).error(),
              "error returned from database: (code: 2067) UNIQUE constraint failed: ai_consent.category_id");
    EXPECT_EQ(execute("consent.insert_into_ai_consent", {"id-1", "other", 1}).error(),
              "error returned from database: (code: 1555) UNIQUE constraint failed: ai_consent.id");
    // SetUp doesn't create this table, so the operation passes the registry and fails inside
    // SQLite.
    EXPECT_EQ(select("sync.select_pending_external_undo").error(),
              "error returned from database: (code: 1) no such table: pending_external_undo");
    // The failed statement left its cached copy reset: the next call on it works.
    EXPECT_EQ(*execute("consent.insert_into_ai_consent", {"id-3", "third", 1}), 1);
}

TEST_F(RunTest, ABusyDatabaseFailsWithDatabaseIsLocked) {
    auto holder = database::open_plain_path(file().string(), SQLITE_OPEN_READWRITE);
    ASSERT_TRUE(holder.has_value());
    // BEGIN IMMEDIATE takes the write lock at once, without waiting for a first write, so the
    // pooled writer below runs into its busy time-out.
    ASSERT_EQ(sqlite3_exec(holder->get(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(execute("preferences.op_misc").error(),
              "error returned from database: (code: 5) database is locked");
    sqlite3_exec(holder->get(), "ROLLBACK", nullptr, nullptr, nullptr);
    // A count of 1 also shows that the failed attempt left no row behind, since this INSERT OR
    // IGNORE would then answer 0.
    EXPECT_EQ(*execute("preferences.op_misc"), 1);
}

TEST_F(RunTest, AWriteAfterTheDatabaseEndedTheTransactionIsRefusedUntilTheRollback) {
    {
        // Room for a few rows only, on the connection the calls below run on (the last one returned).
        auto pool = database::lookup_pool(*pools_, kTarget);
        ASSERT_TRUE(pool.has_value());
        auto connection = (*pool)->acquire();
        ASSERT_TRUE(connection.has_value());
        auto count = (*connection)->run("PRAGMA max_page_count = 8");
        ASSERT_TRUE(count.has_value()) << count.error();
    }
    ASSERT_TRUE(execute("dal.begin").has_value());
    ASSERT_EQ(*execute("consent.insert_into_ai_consent", {"id-1", "first", 1}), 1);
    // A constraint error takes back its statement only: the transaction goes on.
    ASSERT_FALSE(execute("consent.insert_into_ai_consent", {"id-1", "again", 1}).has_value());
    ASSERT_EQ(*execute("consent.insert_into_ai_consent", {"id-2", "second", 1}), 1);

    // At SQLite's default page size of 4096 bytes, 8 pages hold 32,768 bytes, so 40,000 characters
    // can't fit whatever else is stored.
    const std::string big(40'000, 'x');
    auto full = execute("consent.insert_into_ai_consent", {"id-big", big, 1});
    ASSERT_FALSE(full.has_value());
    EXPECT_EQ(full.error(), "error returned from database: (code: 13) database or disk is full");
    // SQLite rolled the whole transaction back; the next write would have committed alone.
    auto refused = execute("consent.insert_into_ai_consent", {"id-3", "third", 1});
    ASSERT_FALSE(refused.has_value()) << "the write ran outside any transaction";
    EXPECT_EQ(refused.error(), database::kTransactionEndedByError);
    // The empty result shows that the row "first", inserted successfully earlier, went with the
    // transaction.
    auto rows = select("consent.select_ai_consent", {"first"});
    ASSERT_TRUE(rows.has_value()) << "reads still run";
    EXPECT_TRUE(rows->empty());

    // The rollback reports an error, yet it ends the refusal: the insert after it succeeds.
    EXPECT_FALSE(execute("dal.rollback").has_value()) << "no transaction was open any more";
    EXPECT_EQ(*execute("consent.insert_into_ai_consent", {"id-4", "fourth", 1}), 1);
    for (const char* category : {"first", "second", "third"}) {
        EXPECT_TRUE(select("consent.select_ai_consent", {category})->empty()) << category;
    }
}

TEST_F(RunTest, TheGateComesBeforeThePoolLookup) {
    // Neither the operation nor the database is known here, and the operation is the one reported.
    // The next call, with a valid name, gets as far as the pool lookup.
    EXPECT_EQ(select("nope.nothing", json::array(), nullptr, "sqlite:never.db").error(),
              "unknown operation: \"nope.nothing\"");
    EXPECT_EQ(select("dal.select_misc", json::array(), nullptr, "sqlite:never.db").error(),
              "database not loaded: \"sqlite:never.db\"");
    EXPECT_EQ(execute("dal.select_misc").error(),
              "operation \"dal.select_misc\" is registered as Select, not invocable as Execute");
    database::db_close(*pools_, kTarget);
    EXPECT_EQ(select("dal.select_misc").error(), "database not loaded: \"sqlite:kestrow-beta.db\"");
}

TEST_F(RunTest, RefusedCallsChangeNothing) {
    ASSERT_EQ(*execute("preferences.op_misc"), 1);
    // Each row holds an operation, its parameters and its identifiers. In order: SQL text in place
    // of a column name, a column list that includes id, no identifiers at all, and a Select
    // operation sent to execute.
    const json bad_calls[][3] = {
        {"preferences.update_user_preferences", {"x"}, {{"key", "theme = 'x', display_name"}}},
        {"preferences.update_user_preferences_2", {"x"}, {{"set_clause", "theme,id"}}},
        {"preferences.update_user_preferences", {"x"}, nullptr},
        {"preferences.select_user_preferences", json::array(), nullptr},
    };
    for (const auto& call : bad_calls) {
        EXPECT_FALSE(execute(call[0].get<std::string>(), call[1], call[2]).has_value()) << call[0];
    }
    auto rows = select("preferences.select_user_preferences");
    ASSERT_TRUE(rows.has_value());
    EXPECT_EQ((*rows)[0]["theme"], json(nullptr));
    EXPECT_EQ((*rows)[0]["id"], json(1));
}

TEST_F(RunTest, ConcurrentCallsUseSeveralConnectionsAndAllSucceed) {
    // The real busy time-out: writers on several connections queue up behind each other.
    pools_ = database::create_database_pools();
    // The new pools open the same file, so the tables made in SetUp are still there.
    ASSERT_TRUE(database::load_database(*pools_, folder_.path(), kTarget).has_value());
    std::vector<std::thread> threads;
    std::atomic<int> ok = 0;
    std::mutex errors_mutex;
    std::set<std::string> errors;
    for (int t = 0; t < 12; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20; ++i) {
                // Thread and loop number make the id and category unique, for example "3-17" and
                // "c3-17", so no insert can fail on a constraint.
                const auto id = std::to_string(t) + "-" + std::to_string(i);
                auto inserted = execute("consent.insert_into_ai_consent", {id, "c" + id, 1});
                auto counted = select("consent.select_ai_consent_2");
                // Adds 0, 1 or 2 in one atomic step, one for each call that succeeded.
                ok += inserted.has_value() + counted.has_value();
                // Taken after both database calls, so the lock guards the error set without making
                // the threads take turns at the database.
                std::lock_guard lock(errors_mutex);
                if (!inserted) errors.insert(inserted.error());
                if (!counted) errors.insert(counted.error());
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(ok.load(), 12 * 20 * 2) << (errors.empty() ? "" : *errors.begin());
    auto pool = database::lookup_pool(*pools_, kTarget);
    // Twelve threads share at most ten connections, so some calls may have to wait for one to be
    // returned.
    EXPECT_LE((*pool)->size(), 10u);
    auto all = select("consent.select_ai_consent_3");
    EXPECT_EQ(all->size(), 240u);
}

// The command bodies: arguments as the dispatcher hands them over, replies as JSON text.
TEST(DatabaseBodies, RunANamedOperationFromArgumentsToJsonReplies) {
    kestrow::testing::TempFolder folder;
    auto pools = database::create_database_pools();
    AppHandle app;
    // Names a subfolder that does not exist yet; the check after the load shows that loading
    // creates it.
    app.data_folder = [&]() -> std::expected<std::filesystem::path, std::string> {
        return folder.path() / "data";
    };
    CommandContext context;
    // The context holds raw pointers, so app and pools must outlive the calls made with it.
    context.app = &app;
    context.pools = pools.get();

    CommandArgs load;
    load.values.emplace("connectionTarget", std::string(kTarget));
    auto loaded = commands::load_database(context, load);
    EXPECT_TRUE(loaded.ok);
    // Replies are JSON text, so a string arrives with its quotes; in the error replies below, the
    // inner quotes are escaped as well.
    EXPECT_EQ(loaded.json, "\"sqlite:kestrow-beta.db\"");
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "data" / "kestrow-beta.db"));

    CommandArgs call;
    call.values.emplace("db", std::string(kTarget));
    call.values.emplace("operation", std::string("__contracts_and_tests_seed_bound_value__"));
    call.values.emplace("params", json::array({"hi"}));
    call.values.emplace("identifiers", json::object());
    auto selected = commands::db_select(context, call);
    EXPECT_TRUE(selected.ok);
    EXPECT_EQ(selected.json, R"([{"echoed":"hi"}])");

    // Assigns by index because emplace on a standard map leaves an existing key as it is. The
    // other arguments stay as they were, "hi" included.
    call.values["operation"] = std::string("migrations._migrations_table.0");
    auto executed = commands::db_execute(context, call);
    EXPECT_TRUE(executed.ok) << executed.json;
    EXPECT_EQ(executed.json, "0");

    call.values["operation"] = std::string("nope");
    auto refused = commands::db_execute(context, call);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.json, R"("unknown operation: \"nope\"")");

    CommandArgs close;
    close.values.emplace("db", std::string(kTarget));
    auto closed = commands::db_close(context, close);
    EXPECT_TRUE(closed.ok);
    EXPECT_EQ(closed.json, "null");
    call.values["operation"] = std::string("dal.select_misc");
    auto after = commands::db_select(context, call);
    EXPECT_FALSE(after.ok);
    EXPECT_EQ(after.json, R"("database not loaded: \"sqlite:kestrow-beta.db\"")");

    CommandArgs bad;
    bad.values.emplace("connectionTarget", std::string("sqlite:.."));
    auto refused_load = commands::load_database(context, bad);
    EXPECT_FALSE(refused_load.ok);
    EXPECT_EQ(refused_load.json, R"("invalid path segment: \"..\"")");
}

}  // namespace
}  // namespace kestrow::sql_commands
