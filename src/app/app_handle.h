#pragma once
// The application handle that command bodies receive. It carries no GTK types, so the headless
// command runner can build one; the desktop program fills in the shell's services.

#include <array>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestrow {

// Native dialogs (filled by the shell's dialog service). The calls block the calling thread until
// the user answers, so they are made from worker threads, never from the GTK thread.
struct MessageDialogRequest {
    std::string title;
    std::string body;
    // In the order shown; the first is the default button.
    std::array<std::string, 2> buttons;
    // The owner window; shown without an owner when no window has that label.
    std::string owner_window_label;
};

// The pressed button by its position, never by its label.
enum class DialogChoice { first_button, second_button, dismissed };

struct DialogFilter {
    std::string name;
    std::vector<std::string> extensions;
};

struct DialogFailure {
    // The dialog's answer never arrived (its handler was dropped).
    bool answer_lost = false;
    std::string text;
};

struct AppHandle {
    // Resolved anew on every call; fails with "unknown path" when the per-user folder is unknown.
    std::function<std::expected<std::filesystem::path, std::string>()> data_folder;

    // Opens a folder in the system's file browser. Empty in the headless runner.
    std::function<std::expected<void, std::string>(const std::filesystem::path&)> open_folder;

    // An information-level message dialog with two buttons.
    std::function<std::expected<DialogChoice, DialogFailure>(const MessageDialogRequest&)> ask_confirmation;
    // A save dialog proposing a name; nothing when cancelled.
    std::function<std::expected<std::optional<std::filesystem::path>, DialogFailure>(
        const std::string& default_name, const std::vector<DialogFilter>& filters)>
        choose_save_path;
    // A dialog that opens one existing file; nothing when cancelled.
    std::function<std::expected<std::optional<std::filesystem::path>, DialogFailure>(
        const std::vector<DialogFilter>& filters)>
        choose_open_path;

    // Where bug reports and analytics events go. Empty: the compiled-in address, which is all
    // the program itself ever uses; test programs put a server on 127.0.0.1 here.
    std::string capture_endpoint;
};

}  // namespace kestrow
