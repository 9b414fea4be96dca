// The real program's start against what it finds in its data folder that it cannot use, and its end
// when the session asks it to go: a logout's SIGTERM is a close, a SIGKILL is still a crash.

#include <sys/stat.h>

#include <csignal>
#include <fstream>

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
