#pragma once
// An export writes only where the user picked in the save dialog, within 300 seconds, once.

#include <chrono>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "backup/backup_error.h"
#include "backup/export_destinations.h"

namespace kestrow::backup {

namespace fs = std::filesystem;
using MonotonicClock = std::chrono::steady_clock;

inline constexpr std::chrono::seconds kExportAuthorizationWindow{300};

// The path's elements joined again: doubled separators and "." elements make no difference.
std::string destination_key(std::string_view path_text);

// Drops every entry recorded `kExportAuthorizationWindow` or longer before `now`.
void prune_export_destinations(std::map<std::string, MonotonicClock::time_point>& chosen,
                               MonotonicClock::time_point now);

void record_export_destination(PendingExportDestinations& registry, const fs::path& path,
                               MonotonicClock::time_point now);

// Removes the destination's entry whatever its age; accepts it only when it is younger than the window.
std::expected<void, BackupError> consume_export_destination(PendingExportDestinations& registry,
                                                            std::string_view destination,
                                                            MonotonicClock::time_point now);

// What the save dialog answered: a path, nothing when cancelled, or a failure.
struct SaveDialogFailure {
    // The dialog's answer never arrived.
    bool channel_closed = false;
    std::string text;
};

// Records a chosen path and returns it as text; null when the user cancelled.
std::expected<std::optional<std::string>, BackupError> authorize_export_destination(
    PendingExportDestinations& registry,
    const std::expected<std::optional<fs::path>, SaveDialogFailure>& chosen, MonotonicClock::time_point now);

}  // namespace kestrow::backup
