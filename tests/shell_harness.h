#pragma once
// Test harness for the real program under Xvfb: a private X server, child processes with their
// own environment, a small WebDriver client for WebKitWebDriver, a window-manager-style close
// request and a capture of a window as the X server shows it.

#include <sys/types.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace kestrow::testing {

std::string read_text(const std::filesystem::path& p);

// Polls `done` every 20 ms until it holds or `timeout` passes.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout);

class ChildProcess {
public:
    // Starts argv[0] with the current environment plus `env` (a value of nullopt removes the
    // variable), standard output and error appended to the given files.
    static std::unique_ptr<ChildProcess> start(const std::vector<std::string>& argv,
                                               const std::map<std::string, std::optional<std::string>>& env,
                                               const std::filesystem::path& out,
                                               const std::filesystem::path& err);
    ~ChildProcess();
    pid_t pid() const { return pid_; }
    // The exit code, or nullopt when it did not end within `timeout` (or ended by a signal: -signal).
    std::optional<int> wait(std::chrono::milliseconds timeout);
    void kill_now();

private:
    pid_t pid_ = -1;
    bool reaped_ = false;
};

// A temporary folder of its own with the data, cache and configuration homes inside it; removed
// at the end.
struct Sandbox {
    std::filesystem::path root;
    Sandbox();
    ~Sandbox();
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;
    std::filesystem::path data() const { return root / "data" / "kestrow.morvane.beta"; }
    // The environment of a program run in this folder on `display`.
    std::map<std::string, std::optional<std::string>> env(const std::string& display) const;
};

class Xvfb {
public:
    static std::unique_ptr<Xvfb> start(const std::filesystem::path& log);
    const std::string& display() const { return display_; }

private:
    std::unique_ptr<ChildProcess> server_;
    std::string display_;
};

// The display of one X server started on first use and kept for the whole test program; empty when
// it could not start.
const std::string& shared_display();

// Sends WM_DELETE_WINDOW to the top-level window with that title, as a window manager does when
// the user closes a window. False when no such window exists.
bool send_close_request(const std::string& display, const std::string& title);
bool window_with_title_exists(const std::string& display, const std::string& title);
// Gives the window with that title the keyboard focus and types the keys (X keysym names such as
// "Tab", "Return", "space") into it as a user at the keyboard would. False when no such window exists.
bool type_keys_into_window(const std::string& display, const std::string& title,
                           const std::vector<std::string>& keysyms);

// The rows of a query on a database opened read-only, each row's values joined by "|" (NULL as
// empty). One entry "cannot open ..." or "query failed: ..." when it cannot run.
std::vector<std::string> read_rows(const std::filesystem::path& db, const std::string& sql);

// Pixels as 8-bit RGB, row by row.
struct Screenshot {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
    std::array<std::uint8_t, 3> pixel(int x, int y) const;
    std::size_t distinct_colours() const;
};

// The viewable top-level window with that title as the X server shows it; nullopt when there is
// no such window or it cannot be read.
std::optional<Screenshot> capture_window(const std::string& display, const std::string& title);
bool write_png(const Screenshot& shot, const std::filesystem::path& file);

// The driver's names of the keys that print nothing.
inline constexpr const char* kEnter = "\ue007";
inline constexpr const char* kTab = "\ue004";
inline constexpr const char* kEscape = "\ue00c";
inline constexpr const char* kBackspace = "\ue003";
inline constexpr const char* kShift = "\ue008";
inline constexpr const char* kControl = "\ue009";
inline constexpr const char* kArrowUp = "\ue013";
inline constexpr const char* kArrowDown = "\ue015";
inline constexpr const char* kArrowLeft = "\ue012";
inline constexpr const char* kArrowRight = "\ue014";

// The id inside an element that a script returned, or nullopt when the value is no element.
std::optional<std::string> element_id(const nlohmann::json& value);

class WebDriver {
public:
    // Starts WebKitWebDriver on a free port with `env`, and a session on `binary` with `args`.
    static std::unique_ptr<WebDriver> start(const std::string& binary, const std::vector<std::string>& args,
                                            const std::map<std::string, std::optional<std::string>>& env,
                                            const std::filesystem::path& log_dir, std::string& error);
    ~WebDriver();
    // Runs an async script (its last argument is the callback) and returns the value it passed.
    std::optional<nlohmann::json> execute_async(const std::string& script, std::string& error);
    // Real input events, as the driver makes them: a click on an element (an id from a script's
    // returned element), keys typed into the focused element (text, or chords such as
    // {kControl, "k"} pressed together).
    bool click(const std::string& element, std::string& error);
    bool type_text(const std::string& text, std::string& error);
    bool press_chord(const std::vector<std::string>& keys, std::string& error);
    void end_session();
    bool set_script_timeout(std::chrono::milliseconds timeout);
    // Waits until the page has loaded and its bridge is in place; false with the reason when not.
    bool wait_for_bridge(std::string& error);

private:
    std::optional<nlohmann::json> post(const std::string& path, const nlohmann::json& body,
                                       std::string& error);
    bool key_actions(const nlohmann::json& actions, std::string& error);

    int port_ = 0;
    std::string session_;
    std::unique_ptr<ChildProcess> driver_;
};

}  // namespace kestrow::testing
