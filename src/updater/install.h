#pragma once
// Installing a verified package: a tar.gz of the program folder unpacked into
// <versions>/<version>/, then <versions>/current switched to it in one rename.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kestrow::updater {

// The link that names the installed version the next start should run.
inline constexpr std::string_view kCurrentLink = "current";

// Refuses an entry name that is absolute, holds "..", or is empty. Pure, for the unpacker's checks.
bool is_safe_entry_name(std::string_view name);
// Refuses a link whose target, read from the folder of `name`, would leave the package's tree.
bool is_safe_link(std::string_view name, std::string_view target);

struct InstallLimits {
    // From the configuration; a package may unpack to at most this many bytes.
    std::uintmax_t max_unpacked_bytes = std::uintmax_t{2} << 30;
    // Never fill the disk: what stays free beside the unpacked version.
    std::uintmax_t free_space_margin = std::uintmax_t{64} << 20;
};

// The most an install may unpack: the configured limit, and never more than the free space less
// the margin.
std::uintmax_t unpacked_size_bound(std::uintmax_t configured, std::uintmax_t free_bytes,
                                   std::uintmax_t margin);

// Runs after the new version's folder is whole and flushed, just before the current link moves; a
// failure leaves the link as it was.
using BeforeSwitch = std::function<std::expected<void, std::string>()>;

// The points an update passes, in order, where a kill or a power cut leaves a state the next start
// must cope with. The test program stops at one of them; the shipped program watches none.
enum class UpdateStep {
    downloaded,       // the package is whole on disk, not yet verified
    unpacking,        // an entry has been unpacked; the staging folder is not yet whole
    flushed,          // the staging folder is whole and on disk, still under its temporary name
    moved_in,         // the version folder has its own name; nothing prepared for the switch yet
    ready_to_switch,  // what runs before the switch has run
    link_made,        // the next current link exists under its temporary name
    switched,         // the current link names the new version
};
using StepWatch = std::function<void(UpdateStep)>;

// Unpacks `package` (already verified) into versions_folder/version, flushes it to disk and points the
// current link at it. Every entry must be written whole, no link may lead out of the version folder,
// and the folder must end up holding `program` as an executable file. On failure the current link
// is left as it was and no partial version folder remains.
std::expected<void, std::string> install_package(const std::filesystem::path& package,
                                                 const std::filesystem::path& versions_folder,
                                                 const std::string& version, const std::string& program,
                                                 const InstallLimits& limits = {},
                                                 const BeforeSwitch& before_switch = {},
                                                 const StepWatch& watch = {});

// Points the current link at `version` (a folder beside it) in one rename, made durable; readers see
// the old or the new target, never no link.
std::expected<void, std::string> switch_current_link(const std::filesystem::path& versions_folder,
                                                     const std::string& version);
// Removes the current link, so the program outside the versions folder runs.
std::expected<void, std::string> remove_current_link(const std::filesystem::path& versions_folder);

// Where installed versions live inside the application data folder.
std::filesystem::path versions_folder_in(const std::filesystem::path& data_folder);

// The program the current link points at, when it exists and is an executable file.
std::expected<std::filesystem::path, std::string> current_program(
    const std::filesystem::path& versions_folder, const std::string& program);

}  // namespace kestrow::updater
