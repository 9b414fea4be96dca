#pragma once
// The shell's updater service: "plugin:updater|check" and "plugin:updater|download_and_install",
// answered from a worker thread so the window never waits on the network.

namespace kestrow::updater {

// Registers both commands. The feed, key and version are read from the application's context at
// each call, since the context is built after the services are registered.
void attach_updater_services();

}  // namespace kestrow::updater
