#pragma once
// The application handle that command bodies receive. It carries no GTK types, so the headless
// command runner can build one; the desktop program fills in the shell's services.

#include <expected>
#include <filesystem>
#include <functional>
#include <string>

namespace kestrow {

struct AppHandle {
    // Resolved anew on every call; fails with "unknown path" when the per-user folder is unknown.
    std::function<std::expected<std::filesystem::path, std::string>()> data_folder;

    // Opens a folder in the system's file browser. Empty in the headless runner.
    std::function<std::expected<void, std::string>(const std::filesystem::path&)> open_folder;
};

}  // namespace kestrow
