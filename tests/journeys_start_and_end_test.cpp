// The real program's start against what it finds in its data folder that it cannot use, and its end
// when the session asks it to go: a logout's SIGTERM is a close, a SIGKILL is still a crash.

#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <thread>

#include "journeys_support.h"

namespace kestrow::journeys {
namespace {

namespace fs = std::filesystem;
using kestrow::testing::wait_until;

const char* kCrashBanner = "We noticed Kestrow closed unexpectedly last time — want to send a report?";

class StartAndEnd : public Journey {
protected:
    fs::path marker() const { return data() / ".running"; }

    // A first start through the gate, closed as the user does, so later starts open on Daily.
    void agree_once() {
        start();
        agree_to_start();
        ASSERT_TRUE(close_window());
    }

    // The program the driver started in this test's folder; 0 when there is none.
    pid_t program_pid() const {
        const std::string home = "XDG_DATA_HOME=" + (box_.root / "data").string();
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator("/proc", ec)) {
            const std::string name = entry.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos) continue;
            if (fs::read_symlink(entry.path() / "exe", ec).filename() != "kestrow-automation") continue;
            std::string environment = kestrow::testing::read_text(entry.path() / "environ");
            std::replace(environment.begin(), environment.end(), '\0', '\n');
            if (("\n" + environment).find("\n" + home + "\n") != std::string::npos) return std::stoi(name);
        }
        return 0;
    }

    static bool is_running(pid_t pid) {
        std::string status = kestrow::testing::read_text(fs::path("/proc") / std::to_string(pid) / "stat");
        auto state = status.rfind(") ");
        return state != std::string::npos && status[state + 2] != 'Z';
    }

    // Started as a user starts it; its page has come up once it has set the crash marker.
    std::unique_ptr<kestrow::testing::ChildProcess> launch_until_running() {
        auto child = launch();
        if (!child) {
            ADD_FAILURE() << "the program did not start";
            return nullptr;
        }
        if (!wait_until([&] { return fs::exists(marker()); }, std::chrono::seconds(90))) {
            ADD_FAILURE() << "the page never set the crash marker\n" << program_log();
        }
        return child;
    }
};

TEST_F(StartAndEnd, TheSessionsEndSignalsCloseTheWindowAndOnlyAKillLeavesTheCrashMarker) {
    agree_once();
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        auto child = launch_until_running();
        ASSERT_NE(child, nullptr);
        ASSERT_EQ(::kill(child->pid(), signal), 0);
        EXPECT_EQ(child->wait(std::chrono::seconds(30)), std::optional<int>(0)) << program_log();
        EXPECT_FALSE(fs::exists(marker()));
    }
    // A page that never answers the close request holds the end only for a moment.
    start();
    ASSERT_TRUE(present({{"region", "Daily view"}}, 60));
    const pid_t held = program_pid();
    ASSERT_GT(held, 0);
    run("setTimeout(() => { for (;;) {} }, 100); done(true);");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_EQ(::kill(held, SIGTERM), 0);
    EXPECT_TRUE(wait_until([&] { return !is_running(held); }, std::chrono::seconds(20)));
    EXPECT_FALSE(fs::exists(marker()));
    stop();

    start();
    ASSERT_TRUE(present({{"region", "Daily view"}}, 60));
    EXPECT_FALSE(shows(kCrashBanner, 3));
    ASSERT_TRUE(close_window());

    auto child = launch_until_running();
    ASSERT_NE(child, nullptr);
    ASSERT_EQ(::kill(child->pid(), SIGKILL), 0);
    EXPECT_EQ(child->wait(std::chrono::seconds(30)), std::optional<int>(-SIGKILL));
    EXPECT_TRUE(fs::exists(marker()));
    start();
    EXPECT_TRUE(shows(kCrashBanner, 60));
}

// Whatever stands in place of the update's start record, the program opens its window, and what
// is not a file is moved out of the way.
TEST_F(StartAndEnd, AStartRecordThatIsNoFileOrNoRecordStopsNoStart) {
    agree_once();
    const fs::path record = data() / "versions" / "start-trial.json";
    const fs::path outside = box_.root / "outside.txt";
    struct Case {
        const char* what;
        void (*put)(const fs::path& record, const fs::path& outside);
        bool set_aside;
    };
    const Case cases[] = {
        {"a folder", [](const fs::path& r, const fs::path&) { fs::create_directories(r / "inside"); }, true},
        {"a FIFO", [](const fs::path& r, const fs::path&) { ::mkfifo(r.c_str(), 0600); }, true},
        {"a link", [](const fs::path& r, const fs::path& o) { fs::create_symlink(o, r); }, true},
        {"garbage", [](const fs::path& r, const fs::path&) { std::ofstream(r) << "{\"version\": [[["; },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ec;
        fs::remove_all(data() / "versions", ec);
        fs::create_directories(record.parent_path());
        std::ofstream(outside) << "not the program's";
        c.put(record, outside);
        start();
        ASSERT_TRUE(present({{"region", "Daily view"}}, 60)) << program_log();
        // The page's start confirmation reads the record; the window still answers after it.
        EXPECT_TRUE(wait_until([&] { return fs::exists(marker()); }, std::chrono::seconds(30)));
        EXPECT_TRUE(present({{"region", "Daily view"}}, 5));
        EXPECT_EQ(fs::exists(fs::symlink_status(data() / "versions" / "start-trial.json.set-aside-1")),
                  c.set_aside);
        EXPECT_EQ(kestrow::testing::read_text(outside), "not the program's");
        ASSERT_TRUE(close_window());
    }
}

TEST_F(StartAndEnd, ALogsEntryThatIsAFileLeavesLoggingOnStandardErrorAndTheProgramRuns) {
    fs::create_directories(data());
    std::ofstream(data() / "logs") << "not a folder";
    start();
    agree_to_start();
    EXPECT_NE(program_log().find("logging to standard error only"), std::string::npos) << program_log();
    EXPECT_TRUE(fs::is_regular_file(data() / "logs"));
    ASSERT_TRUE(close_window());
}

}  // namespace
}  // namespace kestrow::journeys
