// The program keeps the user's data safe: a backup made in settings and restored through the native
// dialog brings back what it held; a damaged file reaches the recovery screen and comes back by a
// restore or by starting fresh; a restore killed half-way is settled by the next start.

#include <fstream>
#include <iostream>

#include "journeys_support.h"

namespace kestrow::journeys {
namespace {

namespace fs = std::filesystem;
using kestrow::testing::kEnter;

class Safety : public Journey {
protected:
    // A failure in the real window is read from the program's own log: it goes with the sandbox.
    void TearDown() override {
        if (HasFailure()) std::cerr << "the program's log:\n" << program_log() << "\n";
    }
    void add_task_on_daily(const std::string& title) {
        focus({{"region", "Daily view"}, {"textbox", "New task"}});
        type(title);
        press({kEnter});
        press({kEnter});
        ASSERT_TRUE(present({{"grid", "Today's tasks grid"}, {"row", title}})) << title;
    }
    std::vector<std::string> tasks_titled(const std::string& title) const {
        return rows("SELECT count(*) FROM tasks WHERE deleted_at IS NULL AND title = '" + title + "'");
    }
    void open_settings() { click({{"navigation", "Sidebar navigation"}, {"button", "Settings"}}); }
    // Finished manual backups: a copy still being written carries ".tmp".
    std::vector<fs::path> manual_backups() const {
        auto found = backups("kestrow-manual-");
        std::erase_if(found, [](const fs::path& p) { return p.extension() == ".tmp"; });
        return found;
    }
    // A manual backup made from the settings screen, once the screen says it is made; returns its file.
    fs::path create_backup_in_settings() {
        open_settings();
        const auto before = manual_backups().size();
        click({{"region", "Backup & recovery"}, {"button", "Create"}});
        if (auto reported = shows("Backup created."); !reported) {
            ADD_FAILURE() << reported.message();
            return {};
        }
        const auto now = manual_backups();
        return now.size() > before ? now.back() : fs::path();
    }
    void damage_the_file() {
        fs::remove(fs::path(db_file().string() + "-wal"));
        fs::remove(fs::path(db_file().string() + "-shm"));
        std::ofstream(db_file(), std::ios::trunc) << std::string(8192, 'k');
    }
    // Opens the restore dialog of settings and picks its first restore point.
    void restore_first_point_in_settings() {
        open_settings();
        click({{"region", "Backup & recovery"}, {"button", "Restore"}});
        ASSERT_TRUE(present({{"dialog", "Restore from backup"}}));
        keep_screenshot("journey-safety-restore-dialog");
        click({{"dialog", "Restore from backup"}, {"list", "Restore points"}, {"button", re("manual")}});
    }
};

TEST_F(Safety, ABackupMadeInSettingsIsRestoredThroughTheNativeDialog) {
    start();
    agree_to_start();
    add_task_on_daily("Kept in the backup");
    ASSERT_FALSE(create_backup_in_settings().empty()) << "no manual backup was made";
    keep_screenshot("journey-safety-backup-created");
    click({{"navigation", "Sidebar navigation"}, {"button", "Daily"}});
    add_task_on_daily("Made after the backup");

    restore_first_point_in_settings();
    ASSERT_TRUE(accept_native_dialog("Restore this backup?"));
    ASSERT_TRUE(shows("Your data was restored from the backup.", 90));
    click({{"navigation", "Sidebar navigation"}, {"button", "Daily"}});
    ASSERT_TRUE(present({{"grid", "Today's tasks grid"}, {"row", "Kept in the backup"}}));
    EXPECT_FALSE(present({{"grid", "Today's tasks grid"}, {"row", "Made after the backup"}}, 2));
    EXPECT_EQ(tasks_titled("Made after the backup"), std::vector<std::string>{"0"});
    EXPECT_EQ(tasks_titled("Kept in the backup"), std::vector<std::string>{"1"});
    // The data replaced was kept in a safety copy first.
    EXPECT_FALSE(backups("kestrow-pre-restore-").empty());
    keep_screenshot("journey-safety-restored");
}

TEST_F(Safety, ADamagedFileComesBackByARestoreFromTheRecoveryScreen) {
    start();
    agree_to_start();
    add_task_on_daily("Kept in the backup");
    ASSERT_FALSE(create_backup_in_settings().empty());
    ASSERT_TRUE(close_window());
    damage_the_file();

    start();
    ASSERT_TRUE(shows("Something unexpected happened with your data"));
    EXPECT_TRUE(shows("Your database needs attention, but we have backups that can help."));
    keep_screenshot("journey-safety-recovery-damaged");
    click({{"list", "Restore from backup"}, {"button", nullptr}});
    ASSERT_TRUE(accept_native_dialog("Restore this backup?"));
    ASSERT_TRUE(present({{"region", "Daily view"}}, 90));
    EXPECT_TRUE(present({{"grid", "Today's tasks grid"}, {"row", "Kept in the backup"}}));
    EXPECT_EQ(rows("PRAGMA integrity_check"), std::vector<std::string>{"ok"});
    keep_screenshot("journey-safety-recovered-by-restore");
}

TEST_F(Safety, ADamagedFileComesBackByStartingFresh) {
    start();
    agree_to_start();
    ASSERT_TRUE(close_window());
    damage_the_file();

    start();
    ASSERT_TRUE(shows("Your database needs attention"));
    click({{"button", "Start fresh"}});
    ASSERT_TRUE(accept_native_dialog("Start fresh?"));
    // A new file: the gate and the tutorial again, and the damaged one kept beside it.
    agree_to_start();
    EXPECT_EQ(rows("SELECT count(*) FROM projects WHERE name = 'Getting Started'"),
              std::vector<std::string>{"1"});
    bool kept = false;
    for (const auto& entry : fs::directory_iterator(data()))
        kept |= entry.path().filename().string().find(".damaged") != std::string::npos;
    EXPECT_TRUE(kept) << "the damaged file was not kept";
    keep_screenshot("journey-safety-started-fresh");
}

struct RestoreKill {
    const char* name;
    const char* stop_point;
    const char* screenshot;
};

// Killed before the native restore runs (the interface has closed its database) and once the
// restore has left its marker: the next start keeps the old data or finishes the restore, whole.
TEST_F(Safety, ARestoreKilledFromTheInterfaceIsSettledByTheNextStart) {
    const RestoreKill kills[] = {{"before the restore", "--kill-before=restore_backup", "before"},
                                 {"during the restore", "--kill-when-file=.restoring", "during"}};
    start();
    agree_to_start();
    add_task_on_daily("Kept in the backup");
    ASSERT_FALSE(create_backup_in_settings().empty());
    ASSERT_TRUE(close_window());
    for (const auto& kill : kills) {
        SCOPED_TRACE(kill.name);
        start({kill.stop_point});
        click({{"navigation", "Sidebar navigation"}, {"button", "Daily"}});
        add_task_on_daily(std::string("Made ") + kill.name);
        restore_first_point_in_settings();
        ASSERT_TRUE(accept_native_dialog("Restore this backup?"));
        ASSERT_TRUE(kestrow::testing::wait_until(
            [] {
                return !kestrow::testing::window_with_title_exists(kestrow::testing::shared_display(),
                                                                   "Kestrow");
            },
            std::chrono::seconds(30)))
            << "the program was not killed";
        stop();

        start();
        ASSERT_TRUE(present({{"region", "Daily view"}}, 90)) << program_log();
        EXPECT_TRUE(shows("We noticed Kestrow closed unexpectedly last time — want to send a report?", 10));
        EXPECT_FALSE(fs::exists(data() / ".restoring"));
        EXPECT_EQ(rows("PRAGMA integrity_check"), std::vector<std::string>{"ok"});
        EXPECT_EQ(tasks_titled("Kept in the backup"), std::vector<std::string>{"1"});
        // Either the old file (with the newer task) or the backup's, never a mix of them.
        const auto newer = tasks_titled(std::string("Made ") + kill.name);
        EXPECT_TRUE(newer == std::vector<std::string>{"0"} || newer == std::vector<std::string>{"1"});
        keep_screenshot(std::string("journey-safety-restore-killed-") + kill.screenshot);
        ASSERT_TRUE(close_window());
    }
}

}  // namespace
}  // namespace kestrow::journeys
