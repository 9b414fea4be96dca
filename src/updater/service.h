#pragma once
// The updater's two commands without the shell: check the feed and keep what it offers under a
// small handle, then download, verify and install that offer.

#include <chrono>
#include <expected>
#include <filesystem>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "updater/fetch.h"
#include "updater/install.h"
#include "updater/manifest.h"

namespace kestrow::updater {

struct UpdaterConfig {
    std::vector<std::string> endpoints;
    std::string pubkey;           // base64 of the public key file's text
    std::string current_version;  // the running program's
    std::string platform = std::string(kPlatformKey);
    // The release channel packages must be signed for.
    std::string channel;
    std::filesystem::path data_folder;
    std::string program;  // the executable's file name inside a version folder
    // The running program's file: its version folder is never removed while it runs.
    std::filesystem::path running_program;
    FetchLimits manifest_limits;
    FetchLimits package_limits{.total = std::chrono::minutes(30), .max_bytes = std::size_t{1} << 30};
    InstallLimits install_limits;
    // Told of each step an install reaches; only the test program watches.
    StepWatch watch;
};

// The shipped program's settings: the compiled-in feed, key, channel and unpacked-size limit, the
// system's certificates.
struct ShippedSettings {
    std::vector<std::string> endpoints;
    std::string pubkey;
    std::string channel;
    std::uintmax_t max_unpacked_bytes = 0;
};
UpdaterConfig shipped_config(ShippedSettings settings, std::string current_version,
                             std::filesystem::path data_folder, std::filesystem::path running_program);

// Offers found by check, by handle. Shared by the two commands; safe from any thread.
struct PendingUpdates {
    std::mutex mutex;
    std::map<std::uint32_t, Release> by_rid;
    std::uint32_t next_rid = 1;
};

// null when nothing newer is offered, else {rid, currentVersion, version, date, body, rawJson}.
std::expected<nlohmann::json, std::string> check_for_update(const UpdaterConfig& config,
                                                            PendingUpdates& pending);

// args {onEvent, rid}: downloads the offer's package into the data folder, verifies it (its bytes,
// and the version and channel its signature names) and installs it as the current version. Leftovers of
// unfinished updates go before the download, and versions nothing still needs after the install; a removal
// that fails is logged and fails nothing.
std::expected<void, std::string> download_and_install(const UpdaterConfig& config, PendingUpdates& pending,
                                                      const nlohmann::json& args);

}  // namespace kestrow::updater
