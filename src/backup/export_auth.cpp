/*
 * Lets a path picked in the save dialog be used as an export destination once and for a limited
 * time. authorize_export_destination stores the path with its time, and consume_export_destination
 * removes that entry and checks its age. Both sides reduce the path with destination_key, so they
 * meet on the same key despite small differences in spelling, and the registry's mutex guards the
 * map.
 */
#include "backup/export_auth.h"

#include "backup/names.h"

namespace kestrow::backup {

// Drops empty and "." elements: "/home//u/./x.db/" becomes "/home/u/x.db". A ".." element stays as
// written, and the file system is not consulted.
std::string destination_key(std::string_view path_text) {
    std::string out = path_text.starts_with('/') ? "/" : "";
    bool first = true;
    std::size_t start = 0;
    while (start <= path_text.size()) {
        std::size_t end = path_text.find('/', start);
        if (end == std::string_view::npos) end = path_text.size();
        std::string_view element = path_text.substr(start, end - start);
        if (!element.empty() && element != ".") {
            if (!first) out += '/';
            out += element;
            first = false;
        }
        start = end + 1;
    }
    return out;
}

void prune_export_destinations(std::map<std::string, MonotonicClock::time_point>& chosen,
                               MonotonicClock::time_point now) {
    for (auto it = chosen.begin(); it != chosen.end();) {
        if (now - it->second >= kExportAuthorizationWindow) {
            it = chosen.erase(it);
        } else {
            ++it;
        }
    }
}

void record_export_destination(PendingExportDestinations& registry, const fs::path& path,
                               MonotonicClock::time_point now) {
    std::string key = destination_key(path.native());
    std::lock_guard lock(registry.mutex);
    // Pruning at each recording keeps abandoned choices from piling up. Choosing the same path
    // again restarts its window.
    prune_export_destinations(registry.chosen, now);
    registry.chosen[key] = now;
}

std::expected<void, BackupError> consume_export_destination(PendingExportDestinations& registry,
                                                            std::string_view destination,
                                                            MonotonicClock::time_point now) {
    std::string key = destination_key(destination);
    std::optional<MonotonicClock::time_point> recorded;
    {
        std::lock_guard lock(registry.mutex);
        if (auto it = registry.chosen.find(key); it != registry.chosen.end()) {
            recorded = it->second;
            // Removed before its age is tested, so an expired entry is used up as well. An age
            // equal to the window already counts as expired, as it does when pruning.
            registry.chosen.erase(it);
        }
    }
    if (!recorded || now - *recorded >= kExportAuthorizationWindow) {
        return std::unexpected(
            permission_denied("export destination not authorized by a completed save-dialog interaction"));
    }
    return {};
}

std::expected<std::optional<std::string>, BackupError> authorize_export_destination(
    PendingExportDestinations& registry,
    const std::expected<std::optional<fs::path>, SaveDialogFailure>& chosen, MonotonicClock::time_point now) {
    if (!chosen) {
        if (chosen.error().channel_closed)
            return std::unexpected(unknown_error("save-dialog callback channel closed unexpectedly"));
        return std::unexpected(unknown_error(chosen.error().text));
    }
    // No path was chosen: the result is a success with an empty value, and nothing is recorded.
    if (!*chosen) return std::optional<std::string>();
    record_export_destination(registry, **chosen, now);
    return std::optional<std::string>(display_text(**chosen));
}

}  // namespace kestrow::backup
