// The migration files on a raw SQLite connection: a new file and files left at earlier levels reach the
// schema of tests/fixtures/schema/schema.txt (written by hand from the schema description), and the rows
// of each fixture come out with the values the migrations promise.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "migrations_support.h"

namespace fs = std::filesystem;
using namespace kestrow::migrations_test;

namespace {

const fs::path kMigrations = KESTROW_MIGRATIONS_DIR;
const fs::path kFixtures = KESTROW_MIGRATION_FIXTURES_DIR;
const fs::path kSnapshot = KESTROW_SCHEMA_SNAPSHOT;

// Gives each test its own temporary folder and a newly read migration list, plus helpers that turn
// a migration's name into a level and judge a finished database. The tests hold their database
// handles as locals, so these are gone before TearDown deletes the folder underneath them.
class MigrationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable
        // string, and dir_ may be taken from it only after the call.
        std::string pattern = (fs::temp_directory_path() / "kestrow-migrations-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        list_ = read_migrations(kMigrations);
        // Later tests rely on this total and on fixed positions such as list_[10] and list_[63]. A
        // fatal failure here keeps the test body from running, so those lookups stay in range.
        // Adding a migration means changing the literal 70 wherever it appears.
        ASSERT_EQ(list_.size(), 70u);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // A level is the number of migrations applied once the named one has run, so it is the index
    // plus one: the first entry gives 1. An unknown name records a failure and gives 0, which no
    // entry in the list can have.
    std::size_t level_of(const std::string& name) const {
        for (std::size_t i = 0; i < list_.size(); ++i) {
            if (list_[i].name == name) return i + 1;
        }
        ADD_FAILURE() << "no migration " << name;
        return 0;
    }

    // The end state every finished database must reach. foreign_key_check returns one row for each
    // violation, so no rows means none, while integrity_check reports success as a single row
    // "ok". These are EXPECT checks, so a failure in one still lets the others report.
    static void expect_sound(sqlite3* db) {
        EXPECT_EQ(query_rows(db, "PRAGMA foreign_key_check"), std::vector<std::string>{});
        EXPECT_EQ(query_rows(db, "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
        EXPECT_EQ(schema_dump(db), read_text(kSnapshot));
    }

    fs::path dir_;
    // Kept in run order: entry i takes a database from level i to level i + 1.
    std::vector<Migration> list_;
};

// Pins the number of pieces each file splits into, so an edit that adds, removes or merges
// statements has to be repeated in this table. The table is keyed by name, so the order of its
// rows has no effect on the test.
TEST_F(MigrationsTest, EachMigrationSplitsIntoItsRegisteredStatements) {
    // 053 carries four more statements than it once did: it recreates the indexes its rebuild drops.
    const std::map<std::string, std::size_t> counts = {
        {"001_user_preferences", 1},
        {"002_projects_and_domains", 6},
        {"003_tasks", 11},
        {"004_tags", 7},
        {"005_routines", 7},
        {"006_planning_columns", 5},
        {"007_search_indexes", 4},
        {"008_ai_consent", 1},
        {"009_last_opened_at", 1},
        {"010_task_workflow", 2},
        {"011_task_blockers", 5},
        {"012_tags_updated_at_and_sessions_deleted_at", 3},
        {"013_deprecate_next_action_set_by", 1},
        {"014_task_blockers_required_columns", 5},
        {"015_recurrence_system", 4},
        {"016_view_preferences", 2},
        {"017_view_column_configs", 2},
        {"018_saved_views_and_tag_inheritable", 3},
        {"019_recurrence_completion_based", 3},
        {"020_reset_column_configs", 1},
        {"021_reset_column_configs_date_merge", 1},
        {"022_show_saved_views_in_sidebar", 1},
        {"023_sidebar_width", 1},
        {"024_mobile_sidebar_mode", 1},
        {"025_sidebar_mode", 2},
        {"026_per_row_sidebar_visibility", 4},
        {"027_saved_views_position", 2},
        {"028_default_tag_sidebar", 1},
        {"029_single_date_invariant", 1},
        {"030_tags_updated_at", 2},
        {"031_routine_sessions_deleted_at", 1},
        {"032_default_date_type", 1},
        {"033_stretch_deprecation_and_position_refactor", 5},
        {"034_recreate_tasks_visible_after_stretch_drop", 2},
        {"035_backfill_flat_position", 1},
        {"036_is_below_fold", 1},
        {"037_tdm_renames", 14},
        {"038_tdm_drops_and_tasktype_cleanup", 10},
        {"039_tdm_task_blockers_deleted_at_drop", 4},
        {"040_tdm_projects_project_type", 1},
        {"041_tdm_fts_search_tasks_expansion", 3},
        {"042_f122_f120_retire", 12},
        {"043_f122_adds", 2},
        {"044_f122_unaddressed_safety", 4},
        {"045_f122_routine_task_state_v2", 5},
        {"046_f122_rule_shape_consolidate", 1},
        {"047_f122_routine_group_parent", 1},
        {"048_f122_routine_task_type_backfill", 1},
        {"049_recurrence_rule_version_backfill", 1},
        {"050_grid_primitives_flat_position_backfill", 1},
        {"051_grid_primitives_us3a_m3_next_action_set_by_undeprecate", 1},
        {"052_grid_primitives_us3a_m4_lifecycle_separation", 34},
        {"053_repair_stale_fk_to_pre_lifecycle_backup", 17},
        {"054_grid_primitives_us7_archive_columns", 3},
        {"055_rte_tasks_description_format", 2},
        {"056_entity_images_join_model", 6},
        {"057_pnf_projects_status_md", 3},
        {"058_composable_filters_phase1_columns", 4},
        {"059_backup_consecutive_failures", 1},
        {"060_09k_drop_cycle_period_anchor", 1},
        {"061_09k_start_time_resolved_date", 2},
        {"062_09k_routine_run_entries", 3},
        {"063_09k_removed_from_daily_on", 1},
        {"066_09v_mcp_ai_access_enabled", 3},
        {"064_0b6_lifecycle_xor_backfill", 1},
        {"065_0b9_blocker_removal_captures", 2},
        {"067_0bc_tasks_parent_full_index", 1},
        {"068_0bf_search_index_descriptions", 6},
        {"069_042_beta_consent_gate", 3},
        {"070_026_1_tutorial_seeded", 1}};
    // The lookup goes from the files to the table, so a new or renamed file without an entry fails
    // on its name. That check is fatal because the iterator is dereferenced right after it.
    for (const auto& m : list_) {
        auto it = counts.find(m.name);
        ASSERT_NE(it, counts.end()) << m.name;
        auto pieces = split_statements(m.sql);
        EXPECT_EQ(pieces.size(), it->second) << m.name;
        // A piece made only of "--" comments, such as a remark after the last semicolon, would
        // pass the split but come out empty here, leaving a statement with nothing to run.
        for (const auto& piece : pieces) EXPECT_FALSE(registered_form(piece).empty()) << m.name;
    }
    // Run order is not plain number order: index 63 is the 64th place, where 066 runs ahead of 064
    // and 065.
    EXPECT_EQ(list_[63].name, "066_09v_mcp_ai_access_enabled");
}

TEST_F(MigrationsTest, NewDatabaseReachesTheSchemaAndSkipsOnlyTheTwoDuplicateColumns) {
    auto db = open_database(dir_ / "new.db");
    auto outcome = apply_migrations(db.get(), list_, 0, list_.size());
    ASSERT_FALSE(outcome.failure) << *outcome.failure;
    // A migration with a skipped statement still counts as applied, so the total is the full 70
    // although 030 and 031 each raise a warning.
    EXPECT_EQ(outcome.applied, 70u);
    // Fatal, because the next checks index both warnings. The exact size also shows that no other
    // statement was skipped.
    ASSERT_EQ(outcome.warnings.size(), 2u);
    EXPECT_EQ(outcome.warnings[0],
              "Skipping statement in 030_tags_updated_at: duplicate column name: updated_at");
    EXPECT_EQ(outcome.warnings[1],
              "Skipping statement in 031_routine_sessions_deleted_at: duplicate column name: deleted_at");
    expect_sound(db.get());
    // One row per migration, those with a skipped statement included; otherwise the second run
    // below would take them up again.
    EXPECT_EQ(query_rows(db.get(), "SELECT count(*) FROM _migrations"), std::vector<std::string>{"70"});
    // The migrations insert no rows of their own.
    EXPECT_EQ(query_rows(db.get(), "SELECT count(*) FROM user_preferences"), std::vector<std::string>{"0"});
    // This setting belongs to the connection, not to the file, so the query shows that enforcement
    // is still on for this handle after all the migrations have run.
    EXPECT_EQ(query_rows(db.get(), "PRAGMA foreign_keys"), std::vector<std::string>{"1"});

    // The same full range again: recorded migrations are passed over whole. If their statements
    // were run again, the column additions would show up as duplicate column warnings.
    auto again = apply_migrations(db.get(), list_, 0, list_.size());
    EXPECT_EQ(again.applied, 0u);
    EXPECT_TRUE(again.warnings.empty());
}

// Adds an integer parameter, the starting level, to the fixture; the temporary folder and the list
// are set up anew for each value.
class UpgradeTest : public MigrationsTest, public ::testing::WithParamInterface<int> {};

TEST_P(UpgradeTest, FixtureRowsSurviveWithThePromisedValues) {
    const int level = GetParam();
    const std::string stem = "level-" + std::to_string(level);
    auto db = open_database(dir_ / (stem + ".db"));
    // The range is half open: level 10 applies indexes 0 to 9. The fixture's rows must go in at
    // exactly this point, since they are written for the tables and columns of that level.
    auto first = apply_migrations(db.get(), list_, 0, static_cast<std::size_t>(level));
    ASSERT_FALSE(first.failure) << *first.failure;
    ASSERT_EQ(first.applied, static_cast<std::size_t>(level));
    auto filled = execute_script(db.get(), read_text(kFixtures / (stem + ".sql")));
    ASSERT_FALSE(filled) << *filled;

    // Starts from 0 again, as a program start would, and leaves it to _migrations to pass over the
    // first part. From level 44 that leaves 70 - 44 = 26 to apply.
    auto rest = apply_migrations(db.get(), list_, 0, list_.size());
    ASSERT_FALSE(rest.failure) << *rest.failure;
    EXPECT_EQ(rest.applied, 70u - static_cast<std::size_t>(level));
    // How many warnings appear depends on the level. From level 10 both 030 and 031 are still to
    // come, while from level 44 both ran in the first pass, so only the kind of warning is
    // checked.
    for (const auto& w : rest.warnings) EXPECT_NE(w.find("duplicate column"), std::string::npos) << w;
    expect_sound(db.get());
    // The report is empty when all rows match; comparing it with "" makes a failure print the
    // differences themselves.
    EXPECT_EQ(check_expectations(db.get(), read_text(kFixtures / (stem + ".expected"))), "");
}

// Each value needs a level-N.sql and a level-N.expected file in the fixture folder. The lambda
// names the instances Level10, Level30 and so on in the test output, in place of bare indexes.
INSTANTIATE_TEST_SUITE_P(FromEarlierLevels, UpgradeTest, ::testing::Values(10, 30, 44, 51, 63),
                         [](const auto& info) { return "Level" + std::to_string(info.param); });

struct SafetyCase {
    // Must equal the migration's name in the list exactly, because level_of looks it up.
    const char* migration;
    const char* offending_rows;  // inserted at the level just before the migration
    // Run on the same database after the stop; it has to change the offending rows so that the
    // migration's check accepts them.
    const char* repair;
};

// Each case goes through four stages: migrate to just before the checking migration, insert a row
// it must refuse, see the run stop there, then repair the row and see the run finish.
TEST_F(MigrationsTest, SafetyChecksStopOnOffendingRowsAndPassOnceRepaired) {
    const SafetyCase cases[] = {
        {"038_tdm_drops_and_tasktype_cleanup",
         "INSERT INTO projects (id, user_id, name, position) VALUES ('p', 'local-user', 'P', 'a0');"
         "INSERT INTO tasks (id, user_id, project_id, title, task_type, tree_position) VALUES ('t', "
         "'local-user', 'p', 'T', 'recurring_date', 'a0');",
         "UPDATE tasks SET task_type = 'recurring';"},
        {"044_f122_unaddressed_safety",
         "INSERT INTO projects (id, user_id, name, position) VALUES ('p', 'local-user', 'P', 'a0');"
         "INSERT INTO tasks (id, user_id, project_id, title, state, tree_position) VALUES ('t', "
         "'local-user', 'p', 'T', 'unaddressed', 'a0');",
         "UPDATE tasks SET state = 'active';"},
        {"052_grid_primitives_us3a_m4_lifecycle_separation",
         "INSERT INTO projects (id, user_id, name, position, project_type) VALUES ('p', 'local-user', 'P', "
         "'a0', 'routine');"
         "INSERT INTO tasks (id, user_id, project_id, title, state, tree_position) VALUES ('t', "
         "'local-user', 'p', 'T', 'cancelled', 'a0');",
         "UPDATE tasks SET routine_task_state = 'skipped';"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.migration);
        const std::size_t level = level_of(c.migration);
        // All cases share one temporary folder, so each database file is named after its migration
        // to keep the cases apart.
        auto db = open_database(dir_ / (std::string(c.migration) + ".db"));
        // Stops one short of the migration under test: for 044 the range is [0, 43), which ends
        // with 043.
        ASSERT_FALSE(apply_migrations(db.get(), list_, 0, level - 1).failure);
        ASSERT_FALSE(execute_script(db.get(), c.offending_rows));

        auto stopped = apply_migrations(db.get(), list_, 0, list_.size());
        ASSERT_TRUE(stopped.failure);
        // The failing statement is an insert into a table whose name starts with an underscore.
        // Searching with rfind from position 0 accepts a match only at the very start of the
        // message.
        const std::string prefix =
            std::string("Migration ") + c.migration + " failed on statement: \"INSERT INTO _";
        EXPECT_EQ(stopped.failure->rfind(prefix, 0), 0u) << *stopped.failure;
        // The three bytes are an em dash in UTF-8. Text before it quotes the statement, and text
        // after it is SQLite's own error.
        EXPECT_NE(stopped.failure->find("\" \xe2\x80\x94 CHECK constraint failed"), std::string::npos)
            << *stopped.failure;
        // The offending migration is the first one not yet recorded, so nothing is applied before
        // the stop. Its own name must stay out of _migrations, or the next run would pass over it:
        // for 052 the count remains 51.
        EXPECT_EQ(stopped.applied, 0u);
        EXPECT_EQ(query_rows(db.get(), "SELECT count(*) FROM _migrations"),
                  std::vector<std::string>{std::to_string(level - 1)});

        ASSERT_FALSE(execute_script(db.get(), c.repair));
        auto resumed = apply_migrations(db.get(), list_, 0, list_.size());
        ASSERT_FALSE(resumed.failure) << *resumed.failure;
        // The stopped migration is counted again, hence level - 1: for 038 this is 70 - 37 = 33.
        EXPECT_EQ(resumed.applied, 70u - (level - 1));
        expect_sound(db.get());
    }
}

// Checks that the copy statements of the migration at index 10 can run twice without doubling
// rows.
TEST_F(MigrationsTest, RepeatedBlockerCopyAddsNothing) {
    auto db = open_database(dir_ / "blockers.db");
    ASSERT_FALSE(apply_migrations(db.get(), list_, 0, 10).failure);
    ASSERT_FALSE(execute_script(
        db.get(),
        "INSERT INTO projects (id, user_id, name, position) VALUES ('p', 'local-user', 'P', 'a0');"
        "INSERT INTO tasks (id, user_id, project_id, title, position) VALUES ('a', 'local-user', 'p', 'A', "
        "'a0');"
        "INSERT INTO tasks (id, user_id, project_id, title, position, blocked_by_task_id, blocked_by_text)"
        " VALUES ('b', 'local-user', 'p', 'B', 'a1', 'a', 'later');"));
    // The range [10, 11) holds a single migration, the one that copies the old blocker columns
    // into task_blockers.
    ASSERT_FALSE(apply_migrations(db.get(), list_, 10, 11).failure);
    // A start that stopped after the copies runs them again.
    for (const auto& piece : split_statements(list_[10].sql)) {
        // Repeats just the copying pieces; the ones that create tables or indexes are left out.
        if (piece.find("INSERT") != std::string::npos) {
            ASSERT_FALSE(execute(db.get(), registered_form(piece)));
        }
    }
    // Task b had both a blocking task and a blocking text, so it yields two rows, and a second
    // copy would show as extra ones. COALESCE picks whichever column is filled, and "task" sorts
    // before "text".
    EXPECT_EQ(query_rows(db.get(),
                         "SELECT task_id, blocker_type, COALESCE(blocker_task_id, blocker_text) FROM "
                         "task_blockers ORDER BY blocker_type"),
              (std::vector<std::string>{"b|task|a", "b|text|later"}));
}

}  // namespace
