// Updates as a user meets them, from a loopback HTTPS feed: one found by the check in settings,
// installed beside the program and started by the next start; one that did not take, which the next
// start leads to the recovery screen; one whose program cannot start, which gives way to the version
// before it (below the feed's floor, to one that asks for an update from the website); and the program
// killed while the package downloads and at every later step of the install.
//
// The program stands for an older version than it is built as, so a copy of itself, started by a
// small launcher, is "the same program, newer version".

#include <csignal>
#include <cstdio>
#include <fstream>
#include <random>

#include "journeys_support.h"
#include "updater_support.h"

namespace kestrow::journeys {
namespace {

namespace fs = std::filesystem;
namespace ut = kestrow::test;
using kestrow::testing::read_text;
using nlohmann::json;

constexpr const char* kOld = "0.3.0";
constexpr const char* kBuilt = KESTROW_APP_VERSION;
const char* kReady = "An update is ready — it'll install next time you restart Kestrow.";
const char* kCrashBanner = "We noticed Kestrow closed unexpectedly last time — want to send a report?";
const char* kOwnTasks = "SELECT count(*), total(length(id || title)) FROM tasks WHERE deleted_at IS NULL";

std::string program_name() { return fs::path(KESTROW_TEST_PROGRAM).filename().string(); }

// The test program copied under another name, and a launcher in its place that starts it as
// `version`.
std::vector<ut::PackageEntry> program_as(const std::string& version) {
    const std::string name = program_name();
    return {
        {name + ".bin", ut::PackageEntry::Kind::file, read_text(KESTROW_TEST_PROGRAM), 0755},
        {name, ut::PackageEntry::Kind::file,
         "#!/bin/sh\nexec \"$(dirname \"$0\")/" + name + ".bin\" \"$@\" --update-version=" + version + "\n",
         0755},
    };
}

// A program that never runs, with enough bytes that a download cut off midway leaves some on disk.
std::vector<ut::PackageEntry> padded_program(const std::string& version) {
    auto entries = ut::tiny_program(program_name(), version);
    std::mt19937 random(7);
    std::string padding(256 * 1024, '\0');
    for (char& c : padding) c = static_cast<char>(random());
    entries.push_back({"lib/padding.bin", ut::PackageEntry::Kind::file, padding, 0644});
    return entries;
}

// A package whose program cannot come up: it runs `body` and nothing else.
std::vector<ut::PackageEntry> broken_program(const std::string& body) {
    return {{program_name(), ut::PackageEntry::Kind::file, "#!/bin/sh\n" + body + "\n", 0755}};
}

// The version after the built one, so that a marker naming it reads as an update that did not take.
std::string version_after_the_built_one() {
    unsigned major = 0, minor = 0, patch = 0;
    std::sscanf(kBuilt, "%u.%u.%u", &major, &minor, &patch);
    return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch + 1);
}

// Whether a process runs `program`.
bool runs(const fs::path& program) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        std::error_code ignored;
        if (fs::read_symlink(entry.path() / "exe", ignored) == program) return true;
    }
    return false;
}

class Updates : public Journey {
protected:
    void SetUp() override {
        authority_ = ut::make_test_authority(keys_.path());
        key_ = ut::make_signing_key(keys_.path(), "journey");
        feed_ = std::make_unique<ut::UpdateFeed>(&authority_);
        offer_nothing_new();
    }

    std::vector<std::string> updater_args() const {
        return {"--update-feed=" + feed_->url("/beta/latest.json"),
                "--update-pubkey=" + key_.configured_pubkey,
                "--update-ca=" + authority_.ca_certificate.string(), "--update-time-limit-ms=10000",
                std::string("--update-version=") + kOld};
    }
    void offer_nothing_new() {
        ut::publish_release(*feed_, keys_.path(), key_, kOld, ut::tiny_program("x", kOld));
    }
    void offer(const std::string& version, const std::vector<ut::PackageEntry>& entries) {
        ut::publish_release(*feed_, keys_.path(), key_, version, entries);
    }

    // A first start through the gate, one task typed on Daily, and the start's own update check over.
    void start_with_a_task() {
        start(updater_args());
        agree_to_start();
        focus({{"region", "Daily view"}, {"textbox", "New task"}});
        type("Before the update");
        press({kestrow::testing::kEnter});
        press({kestrow::testing::kEnter});
        ASSERT_TRUE(present({{"grid", "Today's tasks grid"}, {"row", "Before the update"}}));
        // The version floor and the cycle each read the manifest once.
        ASSERT_TRUE(kestrow::testing::wait_until([&] { return feed_->requests("/beta/latest.json") >= 2; },
                                                 std::chrono::seconds(60)));
        tasks_ = rows(kOwnTasks);
    }
    ::testing::AssertionResult check_for_updates_in_settings() {
        click({{"navigation", "Sidebar navigation"}, {"button", "Settings"}});
        click({{"button", "Check for updates"}});
        return shows(kReady, 180);
    }

    fs::path versions() const { return data() / "versions"; }
    fs::path marker() const { return data() / ".pending-restore-on-failure"; }
    json marker_json() const { return json::parse(read_text(marker()), nullptr, false); }
    // The marker a stopped install leaves: it names the offered version and a pre-update backup that
    // is there, so the next start can offer the way back.
    void expect_marker_to_the_way_back(const std::string& version) const {
        const json written = marker_json();
        ASSERT_TRUE(written.is_object()) << read_text(marker());
        EXPECT_EQ(written["update_version"], version);
        EXPECT_TRUE(fs::exists(data() / "backups" / written.value("backup_filename", "")))
            << "the marker names a pre-update backup that is not there";
    }
    fs::path partial_download(const std::string& version) const {
        return data() / "updates" / (program_name() + "-" + version + ".tar.gz");
    }
    // The installed version the current link names, or "" without one.
    std::string current_version() const {
        std::error_code ec;
        return fs::read_symlink(versions() / "current", ec).string();
    }
    // An update whose program never comes up: after two failed starts the next one runs this version
    // again, the user is told the update did not finish, and the start's own check does not install
    // it again.
    void expect_the_way_back_from(const std::string& body, int exit_code) {
        start_with_a_task();
        const std::string broken = version_after_the_built_one();
        offer(broken, broken_program(body));
        ASSERT_TRUE(check_for_updates_in_settings()) << program_log();
        ASSERT_EQ(current_version(), broken);
        ASSERT_TRUE(close_window());
        for (int attempt = 1; attempt <= 2; ++attempt) {
            EXPECT_EQ(run_until_it_stops(updater_args(), std::chrono::seconds(60)),
                      std::optional<int>(exit_code))
                << "start " << attempt << " did not run the installed version";
        }

        start(updater_args());
        ASSERT_TRUE(present({{"heading", "Something unexpected happened with your data"}}, 90))
            << program_log();
        EXPECT_TRUE(
            shows("An update didn't finish. Your data is safe — you can restore from just before it ran, "
                  "or continue with your current data.",
                  5));
        EXPECT_EQ(current_version(), "") << "the version that never came up is still current";
        keep_screenshot("journey-update-way-back");
        focus({{"button", "Continue with current data"}});
        press({kestrow::testing::kEnter});
        ASSERT_TRUE(present({{"region", "Daily view"}}, 60)) << program_log();
        expect_data_whole();

        const std::string package = "/beta/kestrow-" + broken + ".tar.gz";
        const int downloads = feed_->requests(package);
        const int checks = feed_->requests("/beta/latest.json");
        ASSERT_TRUE(close_window());
        start(updater_args());
        ASSERT_TRUE(present({{"region", "Daily view"}}, 90)) << program_log();
        ASSERT_TRUE(kestrow::testing::wait_until(
            [&] { return feed_->requests("/beta/latest.json") >= checks + 2; }, std::chrono::seconds(60)));
        EXPECT_FALSE(shows("Something unexpected happened", 2));
        EXPECT_EQ(feed_->requests(package), downloads) << "the broken version was downloaded again";
        EXPECT_EQ(current_version(), "");
    }

    // What the start's housekeeping removes: the updater's temporary entries and downloaded packages.
    std::vector<std::string> leftovers() const {
        std::vector<std::string> found;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(versions(), ec)) {
            if (entry.path().filename().string().starts_with(".")) found.push_back(entry.path().string());
        }
        for (const auto& entry : fs::directory_iterator(data() / "updates", ec)) {
            if (entry.path().extension() == ".gz") found.push_back(entry.path().string());
        }
        return found;
    }
    // Every file of `entries` under `folder`, byte for byte.
    ::testing::AssertionResult holds_whole(const fs::path& folder,
                                           const std::vector<ut::PackageEntry>& entries) {
        for (const auto& entry : entries) {
            if (read_text(folder / entry.name) != entry.content)
                return ::testing::AssertionFailure() << (folder / entry.name) << " is not whole";
        }
        return ::testing::AssertionSuccess();
    }

    void expect_data_whole() {
        EXPECT_EQ(rows("PRAGMA integrity_check"), std::vector<std::string>{"ok"});
        EXPECT_EQ(rows(kOwnTasks), tasks_);
        EXPECT_TRUE(present({{"grid", "Today's tasks grid"}, {"row", "Before the update"}}));
    }

    ut::TempFolder keys_;
    ut::TestAuthority authority_;
    ut::SigningKey key_;
    std::unique_ptr<ut::UpdateFeed> feed_;
    std::vector<std::string> tasks_;
};

TEST_F(Updates, AnUpdateFoundInSettingsIsInstalledAndTheNextStartRunsItWithTheDataWhole) {
    start_with_a_task();
    offer(kBuilt, program_as(kBuilt));
    ASSERT_TRUE(check_for_updates_in_settings()) << program_log();
    keep_screenshot("journey-update-ready");

    EXPECT_EQ(current_version(), kBuilt);
    const fs::path installed = versions() / kBuilt / (program_name() + ".bin");
    EXPECT_TRUE(fs::exists(installed));
    EXPECT_FALSE(fs::exists(partial_download(kBuilt))) << "the package stays after the install";
    json written = marker_json();
    ASSERT_TRUE(written.is_object()) << read_text(marker());
    EXPECT_EQ(written["update_version"], kBuilt);
    EXPECT_TRUE(fs::exists(data() / "backups" / written["backup_filename"].get<std::string>()))
        << "the marker names a pre-update backup that is not there";
    EXPECT_FALSE(runs(installed)) << "the update runs before the restart";

    // The user closes the program and starts it as before: the installed version starts instead.
    ASSERT_TRUE(close_window());
    start(updater_args());
    ASSERT_TRUE(present({{"region", "Daily view"}}, 90)) << program_log();
    EXPECT_TRUE(runs(installed)) << "the start did not hand over to the installed version";
    EXPECT_TRUE(kestrow::testing::wait_until([&] { return !fs::exists(marker()); }, std::chrono::seconds(10)))
        << "the marker of an update that took is still there";
    EXPECT_FALSE(shows("Something unexpected happened", 2));
    expect_data_whole();
    keep_screenshot("journey-update-after-restart");
}

TEST_F(Updates, AnUpdateThatDidNotTakeLeadsTheNextStartToTheRecoveryScreenAndContinuingGoesOn) {
    start_with_a_task();
    // A package that says it is newer than the build it holds: the next start is older than the
    // marker's version, so the update did not take.
    const std::string labelled = "0.3.2";
    offer(labelled, program_as(labelled));
    ASSERT_TRUE(check_for_updates_in_settings()) << program_log();
    ASSERT_EQ(current_version(), labelled);
    ASSERT_TRUE(close_window());

    start(updater_args());
    ASSERT_TRUE(present({{"heading", "Something unexpected happened with your data"}}, 90)) << program_log();
    EXPECT_TRUE(
        shows("An update didn't finish. Your data is safe — you can restore from just before it ran, "
              "or continue with your current data.",
              5));
    EXPECT_TRUE(present({{"list", "Restore from backup"}, {"button", nullptr}}, 10))
        << "the pre-update backup is not offered";
    EXPECT_TRUE(fs::exists(marker())) << "the marker went before the user chose";
    keep_screenshot("journey-update-did-not-take");

    focus({{"button", "Continue with current data"}});
    press({kestrow::testing::kEnter});
    ASSERT_TRUE(present({{"region", "Daily view"}}, 60)) << program_log();
    EXPECT_FALSE(fs::exists(marker()));
    expect_data_whole();
    // The next start goes straight on.
    ASSERT_TRUE(close_window());
    start(updater_args());
    ASSERT_TRUE(present({{"region", "Daily view"}}, 90)) << program_log();
    EXPECT_FALSE(shows("Something unexpected happened", 2));
}

TEST_F(Updates, AnUpdateWhoseProgramExitsAtOnceGivesWayToTheVersionBeforeIt) {
    expect_the_way_back_from("exit 3", 3);
}

TEST_F(Updates, AnUpdateWhoseProgramCrashesGivesWayToTheVersionBeforeIt) {
    expect_the_way_back_from("kill -SEGV $$", -SIGSEGV);
}

// Below the feed's floor the start updates before it opens anything, with no pre-update backup and no
// marker. When that update never comes up, the version before it is blocked as a failed repair is:
// it must be updated from the website, and the given-up version is not downloaded again.
TEST_F(Updates, AnUpdateBelowTheFloorThatNeverComesUpLeavesTheOldVersionAskingForAnUpdateFromTheWebsite) {
    const std::string broken = version_after_the_built_one();
    json manifest = ut::publish_release(*feed_, keys_.path(), key_, broken, broken_program("exit 3"));
    manifest["minimum_supported_version"] = broken;
    manifest["website_url"] = "https://example.org/download";
    feed_->serve("/beta/latest.json", manifest.dump());
    auto unconfirmed_starts = [&] {
        json trial = json::parse(read_text(versions() / "start-trial.json"), nullptr, false);
        return trial.is_object() ? trial.value("unconfirmed", 0) : 0;
    };

    // The repair installs the update and restarts into it, which exits at once.
    start(updater_args());
    ASSERT_TRUE(
        kestrow::testing::wait_until([&] { return unconfirmed_starts() == 1; }, std::chrono::seconds(120)))
        << program_log();
    stop();
    EXPECT_EQ(current_version(), broken);
    EXPECT_FALSE(fs::exists(marker()));
    EXPECT_EQ(run_until_it_stops(updater_args(), std::chrono::seconds(60)), std::optional<int>(3));

    const std::string package = "/beta/kestrow-" + broken + ".tar.gz";
    const int downloads = feed_->requests(package);
    start(updater_args());
    ASSERT_TRUE(present({{"heading", "Kestrow needs to update before it can open."}}, 150)) << program_log();
    EXPECT_TRUE(shows("We couldn't finish this automatically. Update from the website to continue.", 5));
    EXPECT_TRUE(present({{"link", "Open download page"}}, 5));
    EXPECT_EQ(current_version(), "") << "the version that never came up is still current";
    EXPECT_EQ(feed_->requests(package), downloads) << "the given-up version was downloaded again";
    keep_screenshot("journey-update-below-the-floor-way-back");
}

TEST_F(Updates, AKillDuringTheDownloadLeavesNoVersionTheWayBackAndTheDataWhole) {
    start_with_a_task();
    ASSERT_TRUE(close_window());

    const auto package = padded_program(kBuilt);
    offer(kBuilt, package);
    const std::string name = program_name() + "-" + std::string(kBuilt) + ".tar.gz";
    fs::path whole = keys_.path() / ("kestrow-" + std::string(kBuilt) + ".tar.gz");
    const auto size = fs::file_size(whole);
    feed_->stall_midway("/beta/kestrow-" + std::string(kBuilt) + ".tar.gz", read_text(whole), size / 2);
    auto args = updater_args();
    args.push_back("--kill-when-file=updates/" + name + "@" + std::to_string(size / 4));
    auto code = run_until_it_stops(args, std::chrono::seconds(180));
    ASSERT_EQ(code, std::optional<int>(-SIGKILL)) << program_log();

    ASSERT_TRUE(fs::exists(partial_download(kBuilt)));
    EXPECT_LT(fs::file_size(partial_download(kBuilt)), size);
    EXPECT_EQ(current_version(), "");
    EXPECT_FALSE(fs::exists(versions() / kBuilt));
    expect_marker_to_the_way_back(kBuilt);
    EXPECT_EQ(rows("PRAGMA integrity_check"), std::vector<std::string>{"ok"});
    EXPECT_EQ(rows(kOwnTasks), tasks_);

    // The next start: nothing half-installed runs, no update is claimed, the kill is noticed.
    offer_nothing_new();
    start(updater_args());
    ASSERT_TRUE(present({{"region", "Daily view"}}, 90)) << program_log();
    EXPECT_TRUE(shows(kCrashBanner, 30));
    EXPECT_FALSE(shows("Something unexpected happened", 2));
    EXPECT_FALSE(fs::exists(marker()));
    EXPECT_FALSE(fs::exists(partial_download(kBuilt))) << "the start left the cut-off download behind";
    EXPECT_EQ(current_version(), "");
    expect_data_whole();
    keep_screenshot("journey-update-after-killed-download");

    // The next download installs as if nothing had been cut off.
    offer(kBuilt, package);
    ASSERT_TRUE(check_for_updates_in_settings()) << program_log();
    EXPECT_EQ(current_version(), kBuilt);
    EXPECT_FALSE(fs::exists(partial_download(kBuilt)));
    ASSERT_TRUE(fs::exists(marker()));
    EXPECT_EQ(marker_json()["update_version"], kBuilt);
}

// Each start but the last is killed at one step of an install that the user asked for in settings; the
// start after it runs the version the kill left current, whole, with the leftovers tidied and the
// data as it was.
TEST_F(Updates, AKillAtAnyStepOfTheInstallLeavesOneWholeVersionCurrentAndTheNextStartRunsIt) {
    struct KillPoint {
        const char* step;
        bool leaves_the_new_version = false;
    };
    const KillPoint points[] = {
        {"downloaded"},      {"unpacking"}, {"flushed"},        {"moved-in"},
        {"ready-to-switch"}, {"link-made"}, {"switched", true},
    };
    const auto package = program_as(kBuilt);
    const fs::path installed = versions() / kBuilt / (program_name() + ".bin");
    start_with_a_task();
    ASSERT_TRUE(close_window());

    const KillPoint* last = nullptr;
    for (const KillPoint& point : points) {
        SCOPED_TRACE(point.step);
        auto args = updater_args();
        args.push_back(std::string("--kill-at-update-step=") + point.step);
        const int checks = feed_->requests("/beta/latest.json");
        start(args);
        ASSERT_TRUE(present({{"region", "Daily view"}}, 90)) << program_log();
        if (last) {
            SCOPED_TRACE(std::string("the start after a kill at ") + last->step);
            EXPECT_EQ(runs(installed), last->leaves_the_new_version);
            EXPECT_EQ(leftovers(), std::vector<std::string>{});
            EXPECT_FALSE(shows("Something unexpected happened", 2));
            expect_data_whole();
        }
        ASSERT_TRUE(kestrow::testing::wait_until(
            [&] { return feed_->requests("/beta/latest.json") >= checks + 2; }, std::chrono::seconds(60)));
        offer(kBuilt, package);
        click({{"navigation", "Sidebar navigation"}, {"button", "Settings"}});
        click({{"button", "Check for updates"}});
        const std::string stopped = std::string("stop point reached: update step ") + point.step;
        ASSERT_TRUE(kestrow::testing::wait_until(
            [&] { return program_log().find(stopped) != std::string::npos; }, std::chrono::seconds(180)))
            << program_log();
        stop();

        if (point.leaves_the_new_version) {
            EXPECT_EQ(current_version(), kBuilt);
            EXPECT_TRUE(holds_whole(versions() / kBuilt, package));
        } else {
            EXPECT_EQ(current_version(), "");
        }
        expect_marker_to_the_way_back(kBuilt);
        EXPECT_EQ(rows("PRAGMA integrity_check"), std::vector<std::string>{"ok"});
        EXPECT_EQ(rows(kOwnTasks), tasks_);
        offer_nothing_new();
        last = &point;
    }

    start(updater_args());
    ASSERT_TRUE(present({{"region", "Daily view"}}, 90)) << program_log();
    EXPECT_TRUE(runs(installed)) << "the start after the switch did not run the new version";
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
    EXPECT_FALSE(shows("Something unexpected happened", 2));
    expect_data_whole();
}

}  // namespace
}  // namespace kestrow::journeys
