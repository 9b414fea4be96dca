#pragma once
// The running application: the context, the shell's services in registration order, the shared
// state objects and the three hooks. Built by run, driven by the GTK main loop.

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_context.h"
#include "app/app_handle.h"
#include "app/command_call.h"
#include "app/dispatcher.h"
#include "app/window_events.h"
#include "platform/window_state.h"

struct ConfirmationState;
struct PendingExportDestinations;
struct DatabasePools;

namespace kestrow::shell {

struct Application;

struct ApplicationHooks {
    std::function<bool(Invocation)> invoke_handler;
    std::function<std::expected<void, std::string>(Application&)> setup;
    std::function<void(Application&, std::string_view label, WindowEventKind event)> window_event;
};

// Test seams, chosen by the program's entry point at compile time; the release entry point leaves
// them all off.
struct ShellOptions {
    // Lets WebKitWebDriver drive the program (test program only).
    bool allow_automation = false;
    // Adds a bare echo message handler in the page's world, the baseline of the bridge benchmark.
    bool echo_handler = false;
    // When set, get_compiled_channel answers this instead of the built channel (a test program
    // built to stand for a host of another release channel).
    std::string compiled_channel;
    // Sees every command before it is dispatched and may wrap its reply: the test program's
    // stop points between the steps of a start.
    std::function<void(Invocation&)> observe_command;
};

struct WindowStateService {
    unsigned flags = 0;
    std::vector<std::string> skip_initial_restore;  // labels the service does not restore by itself
    std::filesystem::path file;
    platform::WindowStates states;
};

struct Application {
    AppContext context;
    AppHandle app;
    ShellOptions options;
    std::vector<std::string> services;  // names, in registration order
    std::shared_ptr<ConfirmationState> confirmations;
    std::shared_ptr<PendingExportDestinations> export_destinations;
    std::shared_ptr<DatabasePools> pools;
    ApplicationHooks hooks;
    WindowStateService window_state;
    // What a process restart starts; empty: the running program again.
    std::function<std::filesystem::path(const Application&)> program_to_restart;

    CommandContext command_context(const std::string& window_label);
};

// Builds the window (and its web view) of a configuration entry, hidden or shown as the entry says.
// Fails when GTK or WebKit cannot create it.
std::expected<void, std::string> build_window(Application& app, const WindowConfig& config);

// Initialises GTK (fatal without a display), then runs the setup hook once the loop is ready and
// the loop itself until the last window is gone.
void run_application(Application& app);

// Asks the window to close as the window manager's close button does; when the page holds the close
// for longer than `grace`, every window is closed anyway and the loop ends. Without that window the
// loop ends at once.
void close_window_within(Application& app, const std::string& label, std::chrono::milliseconds grace);

// The window-state service: remembered state of a window (nothing when none is saved) and the
// application of it to the window with that label.
bool restore_window_state(Application& app, const std::string& label, unsigned flags);
void save_window_states(Application& app);

}  // namespace kestrow::shell
