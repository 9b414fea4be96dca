/*
 * Derives per-user folders from the environment: an absolute XDG value wins, then an absolute HOME
 * with the default subfolder, and otherwise the caller gets an error. Only paths are built; the
 * disk is not touched.
 */
#include "platform/known_folders.h"

#include <cstdlib>

namespace kestrow::platform {

std::expected<std::filesystem::path, std::string> application_data_folder() {
    // XDG says a relative value must be ignored.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // An empty value fails this test too. With XDG_DATA_HOME=data and HOME=/home/u the result is
    // /home/u/.local/share plus the identifier.
    if (xdg != nullptr && xdg[0] == '/') {
        return std::filesystem::path(xdg) / kApplicationIdentifier;
    }
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') {
        return std::unexpected(std::string("unknown path"));
    }
    return std::filesystem::path(home) / ".local" / "share" / kApplicationIdentifier;
}

std::expected<std::filesystem::path, std::string> application_log_folder() {
    auto data = application_data_folder();
    // The data folder's error is passed on unchanged.
    if (!data) return data;
    return *data / "logs";
}

std::expected<std::filesystem::path, std::string> application_cache_folder() {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    if (xdg != nullptr && xdg[0] == '/') {
        return std::filesystem::path(xdg) / kApplicationIdentifier;
    }
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') {
        return std::unexpected(std::string("unknown path"));
    }
    return std::filesystem::path(home) / ".cache" / kApplicationIdentifier;
}

}  // namespace kestrow::platform
