#include "host/run.h"

#include <gio/gio.h>
#include <glib-unix.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "app/dispatcher.h"
#include "app/task_runtime.h"
#include "app/window_events.h"
#include "backup/confirmation_state.h"
#include "backup/export_destinations.h"
#include "database/pool_map.h"
#include "platform/known_folders.h"
#include "shell/dialogs.h"
#include "shell/gobject_ptr.h"
#include "updater/hand_over.h"

namespace kestrow {

namespace {

[[noreturn]] void fatal(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    std::abort();
}

void remove_variable(const char* name) {
    if (unsetenv(name) != 0) fatal(std::string("could not remove the environment variable ") + name);
}

std::expected<void, std::string> open_folder_in_file_browser(const std::filesystem::path& folder) {
    auto file = shell::adopt(g_file_new_for_path(folder.c_str()));
    shell::GCharPtr uri(g_file_get_uri(file.get()));
    GError* error = nullptr;
    bool ok = g_app_info_launch_default_for_uri(uri.get(), nullptr, &error);
    if (!ok) {
        std::string why = error != nullptr ? error->message : "unknown error";
        g_clear_error(&error);
        return std::unexpected(why);
    }
    return {};
}

// Enough for the page to save a note's last keystrokes; a logout does not wait for a dialog.
constexpr std::chrono::milliseconds kEndRequestGrace{3000};

bool end_requested = false;

// The session ends a program with SIGTERM (logout, shutdown), a terminal with SIGINT or SIGHUP: each
// is the user closing the window "main", run on the loop like the close button.
gboolean on_end_request(gpointer data) {
    end_requested = true;
    shell::close_window_within(*static_cast<shell::Application*>(data), "main", kEndRequestGrace);
    return G_SOURCE_CONTINUE;
}

}  // namespace

void run(const HostOptions& host_options) {
    const shell::ShellOptions& options = host_options.shell;
    // 1. Values inherited from the parent never reach the web view.
    remove_variable("WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS");
    remove_variable("WEBVIEW2_USER_DATA_FOLDER");
    // WebKit's remote inspector would let another process drive the page; only the test program
    // started for browser automation keeps these (the driver sets them).
    if (!options.allow_automation) {
        remove_variable("WEBKIT_INSPECTOR_SERVER");
        remove_variable("WEBKIT_INSPECTOR_HTTP_SERVER");
    }

    static shell::Application app;
    app.options = options;

    // 2. The shell's services, in this order. The window-state service remembers size, position and
    // maximized state, and leaves the restore of "main" to setup.
    app.app.data_folder = [] { return platform::application_data_folder(); };
    app.app.open_folder = open_folder_in_file_browser;
    app.services = {"opener", "fs", "dialog", "os", "updater", "process", "sql", "window-state"};
    shell::attach_dialog_services(app.app);
    attach_updater_services(host_options.adjust_updater);
    app.program_to_restart = program_to_restart;
    app.pools = database::create_database_pools();
    app.window_state.flags = platform::kRememberedState;
    app.window_state.skip_initial_restore = {"main"};

    // 3. The shared state, empty.
    app.confirmations = std::make_shared<ConfirmationState>();
    app.export_destinations = std::make_shared<PendingExportDestinations>();

    // 4. The hooks.
    app.hooks.invoke_handler = [](Invocation invocation) {
        return invoke_handler(std::move(invocation), SyncBodies::on_ordered_worker);
    };
    if (!options.compiled_channel.empty()) {
        app.hooks.invoke_handler = [channel = options.compiled_channel](Invocation invocation) {
            if (invocation.command != "get_compiled_channel") {
                return invoke_handler(std::move(invocation), SyncBodies::on_ordered_worker);
            }
            invocation.reply(resolve(channel));
            return true;
        };
    }
    // The interface marks its run as started: an installed version on trial has come up.
    app.hooks.invoke_handler = [dispatch = app.hooks.invoke_handler](Invocation invocation) {
        if (invocation.command == "set_crash_marker") updater::confirm_this_start();
        return dispatch(std::move(invocation));
    };
    if (options.observe_command) {
        app.hooks.invoke_handler = [observe = options.observe_command,
                                    dispatch = app.hooks.invoke_handler](Invocation invocation) {
            observe(invocation);
            return dispatch(std::move(invocation));
        };
    }
    app.hooks.setup = setup_app;
    app.hooks.window_event = [](shell::Application& a, std::string_view label, WindowEventKind event) {
        on_main_window_event(a.command_context(std::string(label)), label, event);
    };

    // 5. The context, on its own 8 MiB thread (exit code 101 when it cannot be built).
    app.context = build_context_on_large_stack(build_embedded_app_context);

    for (int signal : {SIGTERM, SIGINT, SIGHUP}) g_unix_signal_add(signal, on_end_request, &app);

    // 6 and 7. The application and its event loop.
    shell::run_application(app);
    // A page that held the close put the crash marker back; the program ends all the same.
    if (end_requested)
        on_main_window_event(app.command_context("main"), "main", WindowEventKind::CloseRequested);
    // A copy under way gets a moment to finish; a body that waits for the ended loop does not hold
    // the exit.
    stop_task_runtime(kExitGrace);
}

}  // namespace kestrow
