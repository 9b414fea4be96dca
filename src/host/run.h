#pragma once
// The native host's spine: from the process entry to the running event loop.
#include "host/updater_services.h"
#include "shell/application.h"

namespace kestrow {

struct HostOptions {
    shell::ShellOptions shell;
    AdjustUpdater adjust_updater;
};

// Cleans the environment, registers the services and shared state, installs the hooks, builds the
// context on its own thread and runs the event loop. Returns when the loop ends.
void run(const HostOptions& options = {});

// The setup hook: logging, the channel line, the main window built, restored, fitted and shown.
std::expected<void, std::string> setup_app(shell::Application& app);

}  // namespace kestrow
