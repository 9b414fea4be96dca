// The program killed (SIGKILL, as a power cut) at each step of its start that writes: the safety
// copy before the migrations, every migration, the day's automatic copy and the tutorial. Each kill
// is followed by a start that must get past it; the last start is driven to a usable screen and the
// file is compared with what was committed before the kills.

#include <algorithm>
#include <csignal>
#include <fstream>

#include "journeys_support.h"
#include "migrations_support.h"

namespace kestrow::journeys {
namespace {

namespace fs = std::filesystem;
namespace mt = kestrow::migrations_test;
using nlohmann::json;

constexpr auto kStartLimit = std::chrono::seconds(120);

std::vector<mt::Migration> migrations() { return mt::read_migrations(KESTROW_MIGRATIONS_DIR); }

// The rows a user owns, table by table, as "table|count|checksum of the rows" (without the Inbox
// that a start makes and the task typed after the kills).
const char* kOwnRows = R"SQL(
    SELECT 'tasks', count(*), total(length(id || title || coalesce(description, ''))) FROM tasks
      WHERE title != 'After the kills'
    UNION ALL SELECT 'projects', count(*), total(length(id || name)) FROM projects WHERE name != 'Inbox'
    UNION ALL SELECT 'task_blockers', count(*), 0 FROM task_blockers
    UNION ALL SELECT 'tags', count(*), total(length(id || name)) FROM tags
    UNION ALL SELECT 'task_tags', count(*), 0 FROM task_tags
    UNION ALL SELECT 'domains', count(*), 0 FROM domains
    UNION ALL SELECT 'saved_views', count(*), 0 FROM saved_views)SQL";

class KillPoints : public Journey {
protected:
    // Starts the program with one stop point and expects it to die there.
    void kill_at(const std::string& flag) {
        SCOPED_TRACE(flag);
        const std::string before = kestrow::testing::read_text(box_.root / "killed.err");
        auto code = run_until_it_stops({flag}, kStartLimit);
        const std::string log = kestrow::testing::read_text(box_.root / "killed.err").substr(before.size());
        ASSERT_EQ(code, std::optional<int>(-SIGKILL))
            << "the start did not reach " << flag << " (the start before it left a file it cannot pass?)\n"
            << log;
        ASSERT_NE(log.find("stop point reached"), std::string::npos) << log;
        ++kills_;
    }
    // A start after the kills, driven to the Daily view (through the gate when no agreement is stored).
    void start_to_a_usable_screen() {
        start();
        reach_a_usable_screen();
    }
    void reach_a_usable_screen() {
        json seen =
            run("K.until(() => K.find([{role: 'region', name: 'Daily view'}]) || "
                "document.body.innerText.includes('Before you "
                "start the beta') || document.body.innerText.includes('Something unexpected happened'), "
                "90000).then(() => "
                "done(K.shown()));");
        ASSERT_TRUE(seen.is_string());
        ASSERT_EQ(seen.get<std::string>().find("Something unexpected happened"), std::string::npos)
            << "after " << kills_ << " kills the start ends on: " << seen.get<std::string>();
        if (seen.get<std::string>().find("Before you start the beta") != std::string::npos) agree_to_start();
        ASSERT_TRUE(present({{"region", "Daily view"}}));
        EXPECT_EQ(rows("SELECT count(*) FROM _migrations"), std::vector<std::string>{"70"});
        EXPECT_EQ(rows("PRAGMA integrity_check"), std::vector<std::string>{"ok"});
        // The program still writes: a task typed on Daily lands in the file.
        focus({{"textbox", "New task"}});
        type("After the kills");
        press({kestrow::testing::kEnter});
        press({kestrow::testing::kEnter});
        EXPECT_TRUE(present({{"grid", "Today's tasks grid"}, {"row", "After the kills"}}));
    }
    // What `make test` shows of a passing run (ctest keeps the output of failures only).
    void TearDown() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string line = std::string(info->name()) + ": " + std::to_string(kills_) +
                                 " kill points, each passed by the next start; " +
                                 (HasFailure() ? "FAILED" : "the last start usable, nothing committed lost");
        std::error_code ignored;
        fs::create_directories(KESTROW_TEST_SUMMARY_DIR, ignored);
        // A parameterised test's name holds a "/".
        std::string file = info->name();
        std::replace(file.begin(), file.end(), '/', '-');
        std::ofstream(fs::path(KESTROW_TEST_SUMMARY_DIR) / ("journeys-kill-points-" + file + ".txt"))
            << line << "\n";
    }
    int kills_ = 0;
};

// The migrations up to the old file's level, from a new file; the later ones from the old file.
constexpr std::size_t kOldLevel = 44;

TEST_F(KillPoints, ANewFileKilledBeforeItsCopyAndEachOfItsFirstMigrationsStartsEveryTime) {
    kill_at("--kill-before=create_backup:kestrow-pre-migrate");
    kill_at("--kill-after=create_backup:kestrow-pre-migrate");
    const auto list = migrations();
    for (std::size_t m = 0; m < kOldLevel; ++m)
        kill_at("--kill-before=db_execute:migrations." + list[m].name + ".");
    // A new file's migrations before the first that sets connection switches commit together, so
    // each kill among them leaves none recorded and the next start begins again from the first.
    ASSERT_EQ(rows("SELECT count(*) FROM _migrations"), std::vector<std::string>{"0"});
    start_to_a_usable_screen();
    keep_screenshot("journey-kill-points-new-file");
}

class KillPointsInAnOldFile : public KillPoints {
protected:
    // The old file in the data folder and, beside it, the same file migrated without a kill.
    void SetUp() override {
        const auto list = migrations();
        fs::create_directories(data());
        for (const fs::path& file : {db_file(), expected_}) {
            auto db = mt::open_database(file);
            ASSERT_FALSE(mt::apply_migrations(db.get(), list, 0, kOldLevel).failure.has_value());
            ASSERT_FALSE(
                mt::execute_script(db.get(), mt::read_text(fs::path(KESTROW_MIGRATION_FIXTURES_DIR) /
                                                           ("level-" + std::to_string(kOldLevel) + ".sql")))
                    .has_value());
        }
        auto db = mt::open_database(expected_);
        ASSERT_FALSE(mt::apply_migrations(db.get(), list, kOldLevel, list.size()).failure.has_value());
    }
    void expect_every_row_kept() {
        EXPECT_EQ(rows(kOwnRows), kestrow::testing::read_rows(expected_, kOwnRows))
            << "rows of the old file were lost or changed";
    }
    fs::path expected_ = box_.root / "expected.db";
};

TEST_F(KillPointsInAnOldFile, KilledBeforeEachLaterMigrationAndTheDaysCopyItKeepsEveryRow) {
    const auto list = migrations();
    for (std::size_t m = kOldLevel; m < list.size(); ++m)
        kill_at("--kill-before=db_execute:migrations." + list[m].name + ".");
    kill_at("--kill-before=create_backup:kestrow-auto");
    kill_at("--kill-after=create_backup:kestrow-auto");
    EXPECT_EQ(backups("kestrow-auto-").size(), 1u);
    start_to_a_usable_screen();
    expect_every_row_kept();
    keep_screenshot("journey-kill-points-old-file");
}

// Kills inside the two migrations that rebuild tables, each between renaming a table and making its
// new one: a migration applies whole or not at all, so each next start applies it again from the top.
TEST_F(KillPointsInAnOldFile, KilledInsideTheTableRebuildsTheNextStartsApplyThemWhole) {
    kill_at("--kill-before=db_execute:migrations.052_grid_primitives_us3a_m4_lifecycle_separation.18");
    kill_at("--kill-before=db_execute:migrations.053_repair_stale_fk_to_pre_lifecycle_backup.8");
    start_to_a_usable_screen();
    expect_every_row_kept();
    keep_screenshot("journey-kill-points-inside-a-migration");
}

// The tutorial commits once, at its end: a kill among its writes leaves none of it, and since the
// file is no longer new the next start does not try it again.
class TutorialKillPoints : public KillPoints, public ::testing::WithParamInterface<const char*> {};

TEST_P(TutorialKillPoints, ATutorialCutShortLeavesNoneOfItAndIsNotSeededAgain) {
    kill_at(GetParam());
    EXPECT_EQ(rows("SELECT count(*) FROM projects WHERE name = 'Getting Started'"),
              std::vector<std::string>{"0"});
    EXPECT_EQ(rows("SELECT count(*) FROM tasks"), std::vector<std::string>{"0"});
    start_to_a_usable_screen();
    EXPECT_EQ(rows("SELECT count(*) FROM projects WHERE name = 'Getting Started'"),
              std::vector<std::string>{"0"});
    // Only the task typed after the kill was added.
    EXPECT_EQ(rows("SELECT title FROM tasks"), std::vector<std::string>{"After the kills"});
}

INSTANTIATE_TEST_SUITE_P(AmongItsWrites, TutorialKillPoints,
                         ::testing::Values("--kill-before=db_execute:tasks.insert_into_tasks#1",
                                           "--kill-after=db_execute:tasks.insert_into_tasks#17"));

}  // namespace
}  // namespace kestrow::journeys
