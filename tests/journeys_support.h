#pragma once
// A user's journey through the real program: the test program started by WebKitWebDriver in a data
// folder of its own on the shared Xvfb display, elements found by their role and accessible name,
// real clicks and keys, the window kept as a screenshot, the database read beside it.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "shell_harness.h"

namespace kestrow::journeys {

// One step of a path to an element: its role and its accessible name (a text for an exact match,
// {"re": pattern} for a match anywhere, null for any name).
struct Target {
    std::string role;
    nlohmann::json name = nullptr;
    int nth = 0;  // which of the matches: 0 the first, -1 the last
};
using Path = std::vector<Target>;
nlohmann::json re(const std::string& pattern);

class Journey : public ::testing::Test {
protected:
    // Starts the program (with the test program's extra arguments) and waits for its page.
    void start(const std::vector<std::string>& args = {});
    void stop();
    // Closes the window as the user does (the window manager's close request), waits for the
    // program to end, then ends the driver's session.
    ::testing::AssertionResult close_window();
    // Runs the program without a driver, as a user would start it, until it ends by itself or
    // `limit` passes; returns how it ended (-9 for SIGKILL), nullopt when it was still running.
    std::optional<int> run_until_it_stops(const std::vector<std::string>& args, std::chrono::seconds limit);
    // Starts the program without a driver, as a user would, and leaves it running.
    std::unique_ptr<kestrow::testing::ChildProcess> launch(const std::vector<std::string>& args = {});

    // An async script with the page helpers `K` in scope; `done` passes its value back.
    nlohmann::json run(const std::string& body);
    ::testing::AssertionResult shows(const std::string& text, int seconds = 60);
    // The element at the end of `path`, waited for up to `seconds`; an empty id when not there.
    std::string element(const Path& path, int seconds = 30);
    ::testing::AssertionResult present(const Path& path, int seconds = 30);
    // True once no element is at the end of `path` (waited for up to `seconds`).
    bool gone(const Path& path, int seconds = 10);
    // A real click on the element.
    void click(const Path& path);
    // Focus moved to the element from script, as a user's Tab would leave it.
    void focus(const Path& path);
    void type(const std::string& text);
    void press(const std::vector<std::string>& chord);
    // The text the user sees in the element, or "" when it is not there.
    std::string text_of(const Path& path);
    // Success once the focused element is named `name` (waited for up to `seconds`): a screen moves
    // the focus after it draws.
    ::testing::AssertionResult focus_on(const std::string& name, int seconds = 10);

    nlohmann::json invoke(const std::string& command, const nlohmann::json& args);
    nlohmann::json select(const std::string& operation,
                          const nlohmann::json& params = nlohmann::json::array());
    std::vector<std::string> rows(const std::string& sql) const;
    // Runs statements on the database file while the program is not running.
    void write_to_database(const std::string& sql) const;

    // Agrees to the consent gate of a new file and waits for the Daily view.
    void agree_to_start();
    // Keeps the window as the X server shows it under build/test-artifacts/<name>.png.
    void keep_screenshot(const std::string& name);
    // Answers the native dialog with that title from the keyboard: Tab to the affirmative button,
    // then Space.
    ::testing::AssertionResult accept_native_dialog(const std::string& title);

    std::string program_log() const;
    std::filesystem::path data() const { return box_.data(); }
    std::filesystem::path db_file() const { return box_.data() / "kestrow-beta.db"; }
    std::vector<std::filesystem::path> backups(const std::string& prefix) const;

    kestrow::testing::Sandbox box_;
    std::unique_ptr<kestrow::testing::WebDriver> driver_;
};

}  // namespace kestrow::journeys
