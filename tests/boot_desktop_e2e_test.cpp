// The interface's start-up in the real program: WebKitWebDriver drives the test program under its
// own X server. A new file goes through the consent gate into the tutorial and is not seeded again
// after a restart; an old file is brought forward behind a safety copy; and each injected failure
// ends on its own screen. The screens are kept as screenshots in the build folder.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <thread>

#include "migrations_support.h"
#include "shell_harness.h"

#if !defined(KESTROW_TEST_PROGRAM) || !defined(KESTROW_OTHER_CHANNEL_PROGRAM)
#error "KESTROW_TEST_PROGRAM and KESTROW_OTHER_CHANNEL_PROGRAM must name the test programs"
#endif

namespace fs = std::filesystem;
namespace mt = kestrow::migrations_test;
using kestrow::testing::Sandbox;
using kestrow::testing::WebDriver;
using nlohmann::json;

namespace {

// An empty string means the X server did not start, which start() checks before it launches
// anything.
const std::string& display() { return kestrow::testing::shared_display(); }

// Resolves with null once the page's text holds `text`, or with what the page shows when it did not
// within the given seconds.
std::string wait_for_text_script(const std::string& text, int seconds) {
    // The text goes in as a JSON string, which is also a valid JavaScript literal, so quotes in it
    // cannot break the script. The check runs at once and then every 50 ms, and it looks for the
    // text before it looks at the clock, so text that appears just at the deadline still counts.
    // With 60 seconds the deadline is Date.now() + 60000. On failure at most 600 characters of the
    // page come back.
    return "const done = arguments[arguments.length - 1]; const want = " + json(text).dump() +
           "; const end = Date.now() + " + std::to_string(seconds * 1000) +
           R"(;
        const check = () => {
            const shown = document.body ? document.body.innerText : "";
            if (shown.includes(want)) return done(null);
            if (Date.now() > end) return done({ shown: shown.slice(0, 600) });
            setTimeout(check, 50);
        };
        check();)";
}

// Reads through a connection of the test's own while the program may be running. The open is
// read-only, so a missing file is not created by the check itself. A failed open comes back as a
// single row of text, which then shows up in the caller's comparison.
std::vector<std::string> rows_of(const fs::path& db, const std::string& sql) {
    mt::SqliteHandle handle;
    sqlite3* raw = nullptr;
    if (sqlite3_open_v2(db.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails, and it must still be closed;
        // closing a null handle does nothing.
        sqlite3_close_v2(raw);
        return {"cannot open " + db.string()};
    }
    handle.reset(raw);
    return mt::query_rows(handle.get(), sql);
}

// A file at migration level `level` with the fixture rows of that level.
void write_fixture(const fs::path& db, std::size_t level) {
    fs::create_directories(db.parent_path());
    auto handle = mt::open_database(db);
    auto migrations = mt::read_migrations(KESTROW_MIGRATIONS_DIR);
    // Migrations run from 0 up to the level, and only then are the rows of that level's script
    // inserted, since they need its tables. Level 44 reads level-44.sql.
    auto outcome = mt::apply_migrations(handle.get(), migrations, 0, level);
    ASSERT_FALSE(outcome.failure.has_value()) << *outcome.failure;
    const fs::path rows =
        fs::path(KESTROW_MIGRATION_FIXTURES_DIR) / ("level-" + std::to_string(level) + ".sql");
    auto failed = mt::execute_script(handle.get(), mt::read_text(rows));
    ASSERT_FALSE(failed.has_value()) << *failed;
}

// Each test prepares files in box_, calls start(), and then follows the page through shows() and
// click(). Both go through run(), as do the database queries made by select(). shows() does the
// waiting: click() and select() act on the page as it is, so a test waits for a screen before it
// uses them.
class BootOnTheDesktop : public ::testing::Test {
protected:
    void start(const char* program = KESTROW_TEST_PROGRAM) {
        ASSERT_FALSE(display().empty()) << "Xvfb did not start";
        std::string error;
        driver_ = WebDriver::start(program, {"--automation"}, box_.env(display()), box_.root, error);
        ASSERT_NE(driver_, nullptr) << error << "\n" << program_log();
        // This must stay above the longest wait given to shows(), which is 100 seconds. Otherwise
        // the driver would cut the script off before it could report what the page shows instead.
        ASSERT_TRUE(driver_->set_script_timeout(std::chrono::seconds(120)));
    }
    // Only the driver is dropped. The sandbox and its files stay, so a following start() meets the
    // database that the first run left behind.
    void stop() { driver_.reset(); }

    // Without an answer it records a failure and returns the text "no answer". That is neither
    // null nor true, so shows() and click() cannot take it for success.
    json run(const std::string& script) {
        std::string error;
        auto v = driver_->execute_async(script, error);
        EXPECT_TRUE(v.has_value()) << error;
        return v.value_or(json("no answer"));
    }
    // A new file's start (migrations, safety copies, the tutorial) takes long on a busy machine.
    ::testing::AssertionResult shows(const std::string& text, int seconds = 60) {
        json seen = run(wait_for_text_script(text, seconds));
        if (seen.is_null()) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "\"" << text << "\" not shown; the page shows " << seen.dump();
    }
    // Takes the first button whose trimmed text equals the label exactly, and answers whether
    // there was one. It does not wait for the effect of the click; the next shows() does.
    void click(const std::string& label) {
        json clicked = run(
            "const done = arguments[arguments.length - 1]; const b = [...document.querySelectorAll('button')]"
            ".find((e) => e.textContent.trim() === " +
            json(label).dump() + "); if (b) b.click(); done(!!b);");
        ASSERT_EQ(clicked, json(true)) << "no button " << label;
    }
    // Calls a command the way the page does. Both outcomes of the promise end the script, as {ok:
    // reply} or {err: error}, so a refused command returns at once instead of running into the
    // script timeout.
    json invoke(const std::string& command, const json& args) {
        return run("const done = arguments[arguments.length - 1]; window.__KESTROW_IPC__.invoke(" +
                   json(command).dump() + ", " + args.dump() +
                   ").then((v) => done({ok: v}), (e) => done({err: e}));");
    }
    // The target is the same file as db_file(), but the query runs through the program's own
    // connection.
    json select(const std::string& operation, const json& params = json::array()) {
        return invoke("db_select",
                      {{"db", "sqlite:kestrow-beta.db"}, {"operation", operation}, {"params", params}});
    }
    // Keeps the window as the X server shows it, once the page has drawn its frame and two captures
    // in a row agree (the window is repainted a little after the page changes).
    void keep_screenshot(const std::string& name) {
        // Waits for the fonts, two animation frames and another 200 ms, so that the capture does
        // not start on a half-drawn page.
        run(R"(const done = arguments[arguments.length - 1];
            document.fonts.ready.then(() => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(done, 200))));)");
        std::optional<kestrow::testing::Screenshot> shot, previous;
        kestrow::testing::wait_until(
            [&] {
                // Each capture is compared with the one just before it, so at least two are taken.
                // A picture of one or two colours is not accepted, as a window not yet painted can
                // look the same twice in a row.
                previous = std::move(shot);
                shot = kestrow::testing::capture_window(display(), "Kestrow");
                return shot && previous && shot->distinct_colours() > 2 && shot->rgb == previous->rgb;
            },
            std::chrono::seconds(10));
        // Only a missing capture fails here. If the window is still changing after ten seconds,
        // the last picture is kept.
        ASSERT_TRUE(shot.has_value()) << "the window could not be captured";
        const fs::path file = fs::path(KESTROW_TEST_ARTIFACT_DIR) / (name + ".png");
        ASSERT_TRUE(kestrow::testing::write_png(*shot, file));
        fs::create_directories(KESTROW_TEST_SUMMARY_DIR);
        std::ofstream(fs::path(KESTROW_TEST_SUMMARY_DIR) / ("boot-" + name + ".txt"))
            << name << " screenshot: " << file.string() << "\n";
    }
    // The retry messages of the start-up are looked for in this log, and a failed start prints it.
    std::string program_log() const { return kestrow::testing::read_text(box_.root / "driver.err"); }
    fs::path db_file() const { return box_.data() / "kestrow-beta.db"; }

    // Declared before driver_ and therefore destroyed after it, so the driver is gone before the
    // sandbox it ran in.
    Sandbox box_;
    std::unique_ptr<WebDriver> driver_;
};

// Two starts share one sandbox. The first must show the gate and seed the tutorial; the second
// must find both already done in the same file.
TEST_F(BootOnTheDesktop, ANewFileShowsTheGateThenTheTutorialAndARestartShowsNeitherAgain) {
    start();
    ASSERT_TRUE(shows("Before you start the beta"));
    keep_screenshot("desktop-consent-gate");
    click("Agree and continue");
    ASSERT_TRUE(shows("Daily"));
    keep_screenshot("desktop-shell-after-consent");

    // A failed query has no "ok", and the lookup then gives null with size 0, so an error cannot
    // pass for the one expected project.
    EXPECT_EQ(select("test_bridge.select_project_id_by_name", json::array({"Getting Started"}))["ok"].size(),
              1u);
    EXPECT_EQ(select("test_bridge.select_daily_task_ids_ordered")["ok"].size(), 3u);
    json prefs = select("preferences.select_user_preferences");
    ASSERT_TRUE(prefs.contains("ok")) << prefs.dump();
    EXPECT_EQ(prefs["ok"][0]["tutorial_seeded"], json(1));
    EXPECT_EQ(prefs["ok"][0]["analytics_enabled"], json(1));
    EXPECT_EQ(select("consent.select_ai_consent_3")["ok"].size(), 3u);
    // The day's automatic copy was made at start.
    bool auto_copy = false;
    for (const auto& entry : fs::directory_iterator(box_.data() / "backups"))
        auto_copy |= entry.path().filename().string().starts_with("kestrow-auto-");
    EXPECT_TRUE(auto_copy);
    stop();

    start();
    ASSERT_TRUE(shows("Daily"));
    // One second is enough because "Daily" is already on screen. Checked any earlier, the gate's
    // absence could just mean that the page was still loading.
    EXPECT_FALSE(shows("Before you start the beta", 1));
    // Still one project: a second seeding would make it two.
    EXPECT_EQ(select("test_bridge.select_project_id_by_name", json::array({"Getting Started"}))["ok"].size(),
              1u);
}

TEST_F(BootOnTheDesktop, AnOldFileIsBroughtForwardBehindItsPreMigrationCopy) {
    write_fixture(db_file(), 44);
    start();
    ASSERT_TRUE(shows("Before you start the beta"));
    // The fixture stops at level 44, so this start had 26 migrations to add to reach 70. The gate
    // was awaited first, so they have finished by now.
    EXPECT_EQ(rows_of(db_file(), "SELECT COUNT(*) FROM _migrations"), std::vector<std::string>{"70"});
    bool copy = false;
    // The copy's name carries the level the file had before the update, padded to four digits.
    for (const auto& entry : fs::directory_iterator(box_.data() / "backups"))
        copy |= entry.path().filename().string().starts_with("kestrow-pre-migrate-0044-");
    EXPECT_TRUE(copy) << "no pre-migration copy in " << (box_.data() / "backups");
    // An old file is no new database: no tutorial.
    EXPECT_EQ(select("test_bridge.select_project_id_by_name", json::array({"Getting Started"}))["ok"].size(),
              0u);
    keep_screenshot("desktop-old-file-upgraded");
}

// The holder lives until the test body ends, so the lock outlasts every attempt.
TEST_F(BootOnTheDesktop, ALockedFileIsTriedThreeTimesThenTheErrorScreenShows) {
    fs::create_directories(box_.data());
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(db_file().c_str(), &raw), SQLITE_OK);
    mt::SqliteHandle holder(raw);
    // This commits before the lock is taken, so the file already is a real database with a table
    // to write to.
    ASSERT_FALSE(mt::execute(holder.get(), "CREATE TABLE held (x)").has_value());
    // In SQLite's default rollback journal mode an exclusive transaction keeps readers out as well
    // as writers, so the program cannot even read the file.
    ASSERT_FALSE(mt::execute(holder.get(), "BEGIN EXCLUSIVE").has_value());
    ASSERT_FALSE(mt::execute(holder.get(), "INSERT INTO held VALUES (1)").has_value());
    start();
    ASSERT_TRUE(shows("Restarting usually fixes this.", 100));
    EXPECT_TRUE(shows("Something unexpected happened. Your data is safe."));
    const std::string log = program_log();
    // The first two attempts each announce a retry. The third has none after it, so a third such
    // line would mean a fourth attempt.
    EXPECT_NE(log.find("Init attempt 1 hit lock, retrying..."), std::string::npos) << log;
    EXPECT_NE(log.find("Init attempt 2 hit lock, retrying..."), std::string::npos) << log;
    EXPECT_EQ(log.find("Init attempt 3 hit lock"), std::string::npos) << log;
    keep_screenshot("desktop-locked-error");
}

TEST_F(BootOnTheDesktop, AFileThatIsNotADatabaseShowsTheRecoveryScreen) {
    fs::create_directories(box_.data());
    // The file needs content: SQLite takes an empty file for a new database, while 8192 bytes of
    // "k" lack its header.
    std::ofstream(db_file()) << std::string(8192, 'k');
    start();
    ASSERT_TRUE(shows("Something unexpected happened with your data"));
    EXPECT_TRUE(shows("Your database needs attention."));
    EXPECT_TRUE(shows("Export damaged file"));
    keep_screenshot("desktop-recovery-not-a-database");
}

TEST_F(BootOnTheDesktop, AMigrationThatFailsShowsTheRecoveryScreen) {
    // Every migration but the last is recorded, yet the table the last one changes is missing.
    fs::create_directories(box_.data());
    auto handle = mt::open_database(db_file());
    ASSERT_FALSE(mt::execute(handle.get(),
                             "CREATE TABLE _migrations (name TEXT PRIMARY KEY, applied_at TEXT NOT NULL "
                             "DEFAULT (datetime('now')))")
                     .has_value());
    auto migrations = mt::read_migrations(KESTROW_MIGRATIONS_DIR);
    // Stops one short of the end: of 70 migrations the first 69 are recorded and the last is left
    // to run. Writing i + 1 keeps the bound from wrapping round when the list is empty.
    for (std::size_t i = 0; i + 1 < migrations.size(); ++i)
        ASSERT_FALSE(
            mt::execute(handle.get(), "INSERT INTO _migrations (name) VALUES ('" + migrations[i].name + "')")
                .has_value());
    // Closes the test's connection, so that the failure comes from the migration and not from a
    // second user of the file.
    handle.reset();
    start();
    ASSERT_TRUE(shows("A database update didn't finish cleanly."));
    EXPECT_TRUE(shows("Show technical details"));
    keep_screenshot("desktop-recovery-migration-failed");
}

TEST_F(BootOnTheDesktop, AFailedPreMigrationCopyStopsTheMigrations) {
    // The backups folder cannot be made: a file stands in its place.
    fs::create_directories(box_.data());
    std::ofstream(box_.data() / "backups") << "not a folder";
    start();
    ASSERT_TRUE(shows("We couldn't create a safety backup before updating"));
    // The table exists but is empty: the start got as far as creating it, and no migration ran
    // without the copy.
    EXPECT_EQ(rows_of(db_file(), "SELECT COUNT(*) FROM _migrations"), std::vector<std::string>{"0"});
    keep_screenshot("desktop-recovery-backup-failed");
}

TEST_F(BootOnTheDesktop, AHostOfAnotherChannelIsRefused) {
    // This program belongs to another channel than its interface, and the details must name both
    // sides.
    start(KESTROW_OTHER_CHANNEL_PROGRAM);
    ASSERT_TRUE(shows("Kestrow couldn't start"));
    click("Show technical details");
    EXPECT_TRUE(shows("backend: alpha"));
    EXPECT_TRUE(shows("frontend: beta"));
    // Opening the database would have created the file, so its absence shows that the channels are
    // compared first.
    EXPECT_FALSE(fs::exists(db_file())) << "the database was opened although the channels differ";
    keep_screenshot("desktop-channel-drift");
}

}  // namespace
