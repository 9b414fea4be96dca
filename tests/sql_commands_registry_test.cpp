#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>

#include "database/pool_map.h"
#include "database_test_support.h"
#include "sql_commands/gate.h"
#include "sql_commands/known_migrations.h"
#include "sql_commands/registry.h"

namespace kestrow::sql_commands {
namespace {

constexpr std::size_t kAllMigrations = 70;

bool skippable(const std::string& message) {
    // The migration runner's own skip rules.
    static const std::regex missing_search("no such table:\\s*search_", std::regex::icase);
    return message.find("fts5") != std::string::npos || message.find("no such module") != std::string::npos ||
           message.find("duplicate column") != std::string::npos ||
           std::regex_search(message, missing_search);
}

// Applies every migration statement of the generated table, in list order, on one connection.
void migrate(database::Connection& c) {
    ASSERT_TRUE(c.run(find_operation("migrations._migrations_table.0")->sql).has_value());
    static const std::regex create_view(R"(^CREATE\s+VIEW\s+([A-Za-z0-9_]+))", std::regex::icase);
    for (auto name : KNOWN_MIGRATION_NAMES) {
        const std::string prefix = "migrations." + std::string(name) + ".";
        ASSERT_NE(find_operation(prefix + "0"), nullptr) << name;
        for (int i = 0;; ++i) {
            const RegisteredOperation* op = find_operation(prefix + std::to_string(i));
            if (op == nullptr) break;
            auto ran = c.run(op->sql);
            if (ran || skippable(ran.error())) continue;
            std::smatch view;
            const std::string sql(op->sql);
            if (ran.error().find("already exists") != std::string::npos &&
                std::regex_search(sql, view, create_view)) {
                ASSERT_TRUE(c.run("DROP VIEW " + view[1].str()).has_value());
                ran = c.run(op->sql);
                if (ran) continue;
            }
            if (ran.error().find("already exists") != std::string::npos) continue;
            FAIL() << "Migration " << name << " failed on statement " << i << ": " << ran.error();
        }
        sqlite3_stmt* raw = nullptr;
        sqlite3_prepare_v2(c.handle(), "INSERT OR IGNORE INTO _migrations (name) VALUES (?)", -1, &raw,
                           nullptr);
        database::StatementHandle record(raw);
        sqlite3_bind_text(raw, 1, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
        ASSERT_EQ(sqlite3_step(raw), SQLITE_DONE);
    }
}

// A call that passes the gate: the first allowed value of each slot, and one repeat group.
IdentifierMap sample_identifiers(const RegisteredOperation& op) {
    IdentifierMap ids;
    for (const auto& slot : op.slots) ids.emplace(std::string(slot.name), std::string(slot.allowed.front()));
    return ids;
}

// A file with every migration applied, and one connection of its pool.
class RegistryOnMigratedFile : public ::testing::Test {
protected:
    void SetUp() override {
        pools_ = database::create_database_pools();
        ASSERT_TRUE(database::load_database(*pools_, folder_.path(), "sqlite:kestrow-beta.db").has_value());
        auto pool = database::lookup_pool(*pools_, "sqlite:kestrow-beta.db");
        ASSERT_TRUE(pool.has_value());
        pool_ = *pool;
        auto acquired = pool_->acquire();
        ASSERT_TRUE(acquired.has_value());
        connection_.emplace(std::move(*acquired));
        migrate(**connection_);
    }
    database::Connection& connection() { return **connection_; }

private:
    kestrow::testing::TempFolder folder_;
    std::shared_ptr<DatabasePools> pools_;
    std::shared_ptr<database::ConnectionPool> pool_;
    std::optional<database::PooledConnection> connection_;
};

TEST_F(RegistryOnMigratedFile, EveryOperationPreparesAgainstTheMigratedSchema) {
    // Until every migration exists, statements may name tables that are still missing; a syntax
    // error or a typo of any other kind fails at once.
    const bool complete = KNOWN_MIGRATION_NAMES.size() == kAllMigrations;
    static const std::regex missing_object(R"(no such (table|column|view|module))");

    std::vector<const RegisteredOperation*> ops;
    for (const auto& op : operation_table()) ops.push_back(&op);
    for (const auto& op : seed_operations()) ops.push_back(&op);
    std::size_t prepared = 0;
    for (const RegisteredOperation* op : ops) {
        const std::string name(op->name);
        // Migration statements already ran above; the decode probe names no table of the schema on purpose.
        if (std::regex_match(name, std::regex(R"(migrations\.\d{3}_.*\.\d+)")) ||
            name == "__contracts_and_tests_seed_decode_probe__") {
            continue;
        }
        const IdentifierMap ids = sample_identifiers(*op);
        const std::size_t params = op->repeat ? op->repeat->fixed_param_count + op->repeat->occurrences : 0;
        auto entry = gate_operation(name, op->kind, ids, params);
        ASSERT_TRUE(entry.has_value()) << entry.error();
        auto sql = render_operation_sql(**entry, ids, params);
        ASSERT_TRUE(sql.has_value()) << sql.error();
        sqlite3_stmt* raw = nullptr;
        const int rc = sqlite3_prepare_v2(connection().handle(), sql->c_str(), -1, &raw, nullptr);
        database::StatementHandle statement(raw);
        if (rc == SQLITE_OK) {
            ++prepared;
            continue;
        }
        const std::string message = sqlite3_errmsg(connection().handle());
        if (!complete && std::regex_search(message, missing_object)) continue;
        ADD_FAILURE() << name << ": " << message << "\n  " << *sql;
    }
    EXPECT_GT(prepared, 0u);
}

// As the operation files write the slot kinds, in the order of the enum.
constexpr std::array<std::string_view, 3> kSlotKindNames{"single", "columnSetClause", "columnNameList"};

nlohmann::json slots_of(const RegisteredOperation& op) {
    nlohmann::json slots = nlohmann::json::array();
    for (const auto& slot : op.slots) {
        nlohmann::json allowed = nlohmann::json::array();
        for (auto value : slot.allowed) allowed.push_back(std::string(value));
        slots.push_back({{"name", std::string(slot.name)},
                         {"kind", std::string(kSlotKindNames.at(static_cast<std::size_t>(slot.kind)))},
                         {"allowed", allowed}});
    }
    return slots;
}

// Undo entries that the AI tool server writes outside the program name operations of this table, so
// the operations it was built against stay registered as they were fixed; new ones stand beside them.
TEST(Registry, KeepsEveryFixedOperationWithItsKindSlotsAndPlaceholder) {
    std::ifstream in(KESTROW_FIXED_OPERATIONS);
    const auto fixed = nlohmann::json::parse(in);
    ASSERT_EQ(fixed.size(), 667u);
    std::set<std::string> names;
    std::size_t selects = 0;
    for (const auto& entry : fixed) {
        const std::string name = entry.at("name");
        names.insert(name);
        const bool select = entry.at("kind") == "select";
        if (select) ++selects;
        const RegisteredOperation* op = find_operation(name);
        if (op == nullptr) {
            ADD_FAILURE() << name << " is no longer registered";
            continue;
        }
        EXPECT_EQ(op->kind, select ? OperationKind::Select : OperationKind::Execute) << name;
        EXPECT_EQ(slots_of(*op), entry.value("slots", nlohmann::json::array())) << name;
        const nlohmann::json repeat = op->repeat
                                          ? nlohmann::json{{"slot", std::string(op->repeat->slot)},
                                                           {"fixedParamCount", op->repeat->fixed_param_count},
                                                           {"occurrences", op->repeat->occurrences}}
                                          : nlohmann::json();
        EXPECT_EQ(repeat, entry.value("repeat", nlohmann::json())) << name;
    }
    EXPECT_EQ(selects, 191u);
    EXPECT_EQ(names.size(), fixed.size());
    std::size_t kept = 0;
    for (const auto& op : operation_table()) kept += names.contains(std::string(op.name)) ? 1 : 0;
    EXPECT_EQ(kept, 667u);
    EXPECT_GT(operation_table().size(), kept);
}

// The virtual machine steps of one run of a registered read, its parameters bound as texts or NULL.
int steps_of(database::Connection& c, std::string_view name, const std::vector<const char*>& params) {
    const RegisteredOperation* op = find_operation(std::string(name));
    if (op == nullptr) {
        ADD_FAILURE() << "no operation " << name;
        return 0;
    }
    sqlite3_stmt* raw = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(c.handle(), std::string(op->sql).c_str(), -1, &raw, nullptr), SQLITE_OK)
        << sqlite3_errmsg(c.handle());
    database::StatementHandle statement(raw);
    if (raw == nullptr) return 0;
    for (std::size_t i = 0; i < params.size(); ++i) {
        const int index = static_cast<int>(i) + 1;
        if (params[i] == nullptr)
            sqlite3_bind_null(raw, index);
        else
            sqlite3_bind_text(raw, index, params[i], -1, SQLITE_STATIC);
    }
    while (sqlite3_step(raw) == SQLITE_ROW) {
    }
    return sqlite3_stmt_status(raw, SQLITE_STMTSTATUS_VM_STEP, 0);
}

// The top level of every project shares the NULL parent in the siblings index: a read of a small
// project's top level through it walks the top level of the whole file, and a read of a large one's
// through the project index walks all of that project.
TEST_F(RegistryOnMigratedFile, ReadsOfAProjectsTopLevelCostWhatTheProjectHolds) {
    // A small project whose keys sort below those of a large one of 4,997 tasks, and a parent with one child.
    ASSERT_TRUE(connection()
                    .run(R"(INSERT INTO projects (id, user_id, name, position) VALUES
  ('small', 'local-user', 'Small', 'a0'), ('large', 'local-user', 'Large', 'a1'))")
                    .has_value());
    ASSERT_TRUE(connection()
                    .run(R"(WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 4999)
INSERT INTO tasks (id, user_id, project_id, title, state, tree_position)
SELECT printf('t%04d', i), 'local-user', CASE WHEN i < 3 THEN 'small' ELSE 'large' END, 'Task', 'active',
       printf('a%04d', i) FROM n)")
                    .has_value());
    ASSERT_TRUE(
        connection()
            .run(R"(INSERT INTO tasks (id, user_id, project_id, parent_task_id, title, state, tree_position)
VALUES ('child', 'local-user', 'small', 't0000', 'Child', 'active', 'a0'))")
            .has_value());
    constexpr int kFewSteps = 4000;  // a walk past the large project's tasks takes over 20,000
    struct Case {
        std::string_view operation;
        std::vector<const char*> params;
    };
    const std::vector<Case> cases = {
        {"tasks.select_new_task_place",
         {"small", nullptr, "small", "small", "small", "small", nullptr, nullptr}},
        {"tasks.select_new_task_place",
         {"small", "t0000", "small", "small", "small", "small", "t0000", "t0000"}},
        {"tasks.select_tasks_3", {"small", nullptr}},
        {"tasks.select_tasks_3", {"small", "t0000"}},
        {"tasks.select_new_task_place",
         {"large", nullptr, "large", "large", "large", "large", nullptr, nullptr}},
        {"tasks.select_tasks_3", {"large", nullptr}},
        {"recurrence.select_tasks_2", {"small", nullptr}},
        {"recurrence.select_tasks_2", {"large", nullptr}},
        {"tasks.select_tasks_rebalance_tree", {"small", nullptr}},
        {"tasks.select_tasks_rebalance_tree", {"small", "t0000"}},
    };
    for (const auto& c : cases) {
        EXPECT_LT(steps_of(connection(), c.operation, c.params), kFewSteps)
            << c.operation << " in " << c.params[0]
            << (c.params[1] == nullptr ? " at the top level" : " under a parent");
    }
}

TEST(Registry, KnownMigrationNamesFollowTheListAndAreUnique) {
    std::set<std::string_view> seen;
    for (auto name : KNOWN_MIGRATION_NAMES) {
        EXPECT_TRUE(seen.insert(name).second) << name;
        EXPECT_NE(find_operation("migrations." + std::string(name) + ".0"), nullptr) << name;
    }
    EXPECT_LE(KNOWN_MIGRATION_NAMES.size(), kAllMigrations);
}

TEST(Registry, OnlyTheDataVersionReadRunsOnThePoolsOwnConnection) {
    std::vector<std::string_view> own;
    for (const auto& entry : operation_table())
        if (entry.own_connection) own.push_back(entry.name);
    EXPECT_EQ(own, std::vector<std::string_view>{"sync.select_data_version"});
}

}  // namespace
}  // namespace kestrow::sql_commands
