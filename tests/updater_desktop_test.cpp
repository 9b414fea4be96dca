// The updater's commands in the real program, driven through its page: they answer through the
// bridge, and a restart starts the installed version rather than the running one.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "shell_harness.h"

namespace {

namespace fs = std::filesystem;
using kestrow::testing::Sandbox;
using kestrow::testing::WebDriver;
using kestrow::testing::Xvfb;
using nlohmann::json;

TEST(UpdaterInTheProgram, AnswersThroughTheBridgeAndRestartsIntoTheInstalledVersion) {
    static Sandbox logs;
    static std::unique_ptr<Xvfb> x = Xvfb::start(logs.root / "xvfb.log");
    ASSERT_NE(x, nullptr);
    Sandbox box;
    // An installed version whose program only notes that it was started, and with what.
    fs::path program = fs::path(KESTROW_TEST_PROGRAM).filename();
    fs::path version = box.data() / "versions" / "0.3.2";
    fs::create_directories(version);
    fs::path started = box.root / "started-installed-version";
    std::ofstream(version / program) << "#!/bin/sh\necho \"$@\" > '" << started.string() << "'\n";
    fs::permissions(version / program, fs::perms::owner_all);
    fs::create_directory_symlink("0.3.2", box.data() / "versions" / "current");

    std::string error;
    auto driver =
        WebDriver::start(KESTROW_TEST_PROGRAM, {"--automation"}, box.env(x->display()), box.root, error);
    ASSERT_TRUE(driver) << error;
    auto run = [&](const std::string& script) {
        std::string why;
        auto v = driver->execute_async(script, why);
        EXPECT_TRUE(v.has_value()) << why;
        return v.value_or(json());
    };
    ASSERT_TRUE(driver->wait_for_bridge(error)) << error;
    EXPECT_EQ(run(R"(const done = arguments[arguments.length - 1];
        window.__KESTROW_IPC__.invoke("plugin:updater|download_and_install", {onEvent: {}, rid: 7})
          .then((v) => done({ok: v}), (e) => done({err: e}));)"),
              json({{"err", "no pending update has the rid 7; check for updates first"}}));

    run("const done = arguments[arguments.length - 1]; done(true);"
        "setTimeout(() => window.__KESTROW_IPC__.invoke('plugin:process|restart', {}), 100);");
    EXPECT_TRUE(kestrow::testing::wait_until([&] { return fs::exists(started); }, std::chrono::seconds(15)))
        << "the installed version was not started";
    EXPECT_EQ(kestrow::testing::read_text(started), "--automation\n");
}

}  // namespace
