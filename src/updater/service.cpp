/*
 * Runs an update in two calls: check_for_update finds a newer release and files it under a number,
 * and download_and_install takes that number back, fetches the package, verifies it and installs
 * it. PendingUpdates is the state they share, touched only under its mutex and not during a
 * download. In the second call the order matters: signature first, then the signed comment against
 * the release, then unpacking and the switch. Failures of the tidying around it are logged and do
 * not fail the update.
 */
#include "updater/service.h"

#include <fmt/format.h>

#include <system_error>

#include "platform/logging.h"
#include "updater/housekeeping.h"
#include "updater/install.h"
#include "updater/minisign.h"
#include "updater/scratch_names.h"
#include "updater/signed_release.h"
#include "updater/start_trial.h"

namespace kestrow::updater {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

void log_failures(const std::vector<std::string>& failures) {
    for (const std::string& failure : failures) platform::log(platform::LogLevel::Warn, "updater", failure);
}

// Whether the manifest's floor lies above the running version.
bool is_below_floor(const json& manifest, const Version& running) {
    if (!manifest.is_object() || !manifest.contains("minimum_supported_version") ||
        !manifest["minimum_supported_version"].is_string())
        return false;
    // A floor that is missing, not text or not a version counts as none. With a floor of 2.0.0,
    // 1.9.9 is below it and 2.0.0 is not.
    auto floor = parse_version(manifest["minimum_supported_version"].get<std::string>());
    return floor && is_newer(*floor, running);
}

}  // namespace

UpdaterConfig shipped_config(ShippedSettings settings, std::string current_version, fs::path data_folder,
                             fs::path running_program) {
    UpdaterConfig config;
    config.endpoints = std::move(settings.endpoints);
    config.pubkey = std::move(settings.pubkey);
    config.channel = std::move(settings.channel);
    config.install_limits.max_unpacked_bytes = settings.max_unpacked_bytes;
    config.current_version = std::move(current_version);
    config.data_folder = std::move(data_folder);
    // Has to be read before running_program is moved from.
    config.program = running_program.filename().string();
    config.running_program = std::move(running_program);
    return config;
}

std::expected<json, std::string> check_for_update(const UpdaterConfig& config, PendingUpdates& pending) {
    auto running = parse_version(config.current_version);
    if (!running)
        return std::unexpected(
            fmt::format("the running version `{}` is not a version", config.current_version));
    if (config.endpoints.empty()) return std::unexpected("no update endpoint is configured");
    // Endpoints are tried in order; the last one's failure is the answer when none gives a manifest.
    std::string failure;
    for (const std::string& endpoint : config.endpoints) {
        // Only a failed fetch moves on to the next endpoint; once a text has arrived the call ends
        // with it, be it in an error, in null for nothing to offer, or in a record.
        auto text = fetch_text(endpoint, config.manifest_limits);
        if (!text) {
            failure = text.error();
            continue;
        }
        auto release = parse_manifest(*text, endpoint, config.platform);
        if (!release) return std::unexpected(release.error());
        // parse_manifest has already refused a version that does not parse, so the optional holds
        // a value. An equal or older version gives null.
        if (!is_newer(*parse_version(release->version), *running)) return json(nullptr);
        // A version that was installed and never came up is not offered again; below the floor the
        // offer stands, so the start still learns it must update, and the install refuses it.
        if (was_given_up(versions_folder_in(config.data_folder), release->version) &&
            !is_below_floor(release->raw, *running))
            return json(nullptr);

        json record = {{"currentVersion", config.current_version},
                       {"version", release->version},
                       {"date", release->pub_date ? json(*release->pub_date) : json(nullptr)},
                       {"body", release->notes ? json(*release->notes) : json(nullptr)},
                       {"rawJson", release->raw}};
        // Taken only now, so that no other call waits behind this one's fetch.
        std::lock_guard lock(pending.mutex);
        std::uint32_t rid = pending.next_rid++;
        record["rid"] = rid;
        // Moved last, since record was filled from the release above and keeps its own copies.
        pending.by_rid[rid] = std::move(*release);
        return record;
    }
    return std::unexpected(failure);
}

std::expected<void, std::string> download_and_install(const UpdaterConfig& config, PendingUpdates& pending,
                                                      const json& args) {
    if (!args.is_object() || !args.contains("rid") || !args["rid"].is_number_integer() ||
        args["rid"].get<std::int64_t>() < 0) {
        return std::unexpected(
            "invalid args `rid` for command `plugin:updater|download_and_install`: expected a non-negative "
            "integer");
    }
    auto rid = args["rid"].get<std::uint64_t>();
    Release release;
    {
        std::lock_guard lock(pending.mutex);
        // The cast cuts the number to 32 bits, so 4294967297 would find the entry for 1; the range
        // test beside it refuses that.
        auto it = pending.by_rid.find(static_cast<std::uint32_t>(rid));
        if (rid > UINT32_MAX || it == pending.by_rid.end()) {
            return std::unexpected(
                fmt::format("no pending update has the rid {}; check for updates first", rid));
        }
        // A copy, so the mutex is free during the download and the entry stays for another try if
        // this one fails.
        release = it->second;
    }
    if (was_given_up(versions_folder_in(config.data_folder), release.version)) {
        return std::unexpected(fmt::format(
            "the update could not be installed: version {} did not start when it was installed before",
            release.version));
    }
    // Key and signature are read before anything is fetched: a bad one need not cost a download.
    auto key = parse_configured_public_key(config.pubkey);
    if (!key) return std::unexpected(key.error());
    auto signature = parse_signature(release.signature);
    if (!signature) return std::unexpected(signature.error());

    // Comes before the tidying, which removes unfinished updates and could otherwise take away
    // files another update is still writing. It must stay in scope until the superseded versions
    // are removed.
    auto update_lock = UpdateLock::take(config.data_folder, UpdateLock::Wait::until_free);
    if (!update_lock) return std::unexpected(update_lock.error());
    log_failures(remove_unfinished_updates(config.data_folder));
    fs::path package =
        downloads_folder_in(config.data_folder) / package_file_name(config.program, release.version);
    if (auto fetched = fetch_to_file(release.url, package, config.package_limits); !fetched) {
        return std::unexpected(fetched.error());
    }
    if (config.watch) config.watch(UpdateStep::downloaded);
    fs::path versions = versions_folder_in(config.data_folder);
    // Each step runs only if the one before it succeeded. The trusted comment is mere text from
    // the feed until verify_file has checked its signature, so check_signed_release must not come
    // earlier.
    auto installed = verify_file(package, *signature, *key);
    if (installed)
        installed = check_signed_release(signature->trusted_comment, release.version, config.channel);
    if (installed) {
        installed = install_package(
            package, versions, release.version, config.program, config.install_limits,
            [&] { return begin_start_trial(versions, release.version, config.running_program); },
            config.watch);
    }
    std::error_code ec;
    // Reached after success and failure alike, as the package is not needed again; an error in
    // deleting it goes into ec and leaves the result alone.
    fs::remove(package, ec);
    if (!installed) return std::unexpected(fmt::format("{} for url ({})", installed.error(), release.url));
    log_failures(remove_superseded_versions(versions, {.installed = release.version,
                                                       .running_version = config.current_version,
                                                       .running_program = config.running_program}));

    std::lock_guard lock(pending.mutex);
    // Only a finished install drops the entry; after a failed one the same rid still works.
    pending.by_rid.erase(static_cast<std::uint32_t>(rid));
    return {};
}

}  // namespace kestrow::updater
