#pragma once
// The shell's updater service: "plugin:updater|check" and "plugin:updater|download_and_install",
// answered from a worker thread so the window never waits on the network. Composed here, above both
// the shell and the updater, so neither needs the other.

#include <filesystem>
#include <functional>

#include "shell/application.h"
#include "updater/service.h"

namespace kestrow {

// Changes the updater's settings before each of its commands: a test program's loopback feed, key,
// certificate authority, time limits and the version it stands for. Empty in the shipped program.
using AdjustUpdater = std::function<void(updater::UpdaterConfig&)>;

// Registers both commands. The feed, key and version are read from the application's context at
// each call, since the context is built after the services are registered.
void attach_updater_services(AdjustUpdater adjust);

// What a process restart starts: after an update, the installed version's program.
std::filesystem::path program_to_restart(const shell::Application& app);

}  // namespace kestrow
