#pragma once
// Installing a verified package: a tar.gz of the program folder unpacked into
// <versions>/<version>/, then <versions>/current switched to it in one rename.

#include <expected>
#include <filesystem>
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

// Unpacks `package` (already verified) into versions_folder/version and points the current link at
// it. The folder must end up holding `program` as an executable file. On failure the current link is
// left as it was and no partial version folder remains.
std::expected<void, std::string> install_package(const std::filesystem::path& package,
                                                 const std::filesystem::path& versions_folder,
                                                 const std::string& version, const std::string& program);

// Where installed versions live inside the application data folder.
std::filesystem::path versions_folder_in(const std::filesystem::path& data_folder);

// The program the current link points at, when it exists and is an executable file.
std::expected<std::filesystem::path, std::string> current_program(
    const std::filesystem::path& versions_folder, const std::string& program);

// What a restart should start: the current installed version's `running` program when there is
// one, else `running` itself.
std::filesystem::path program_to_restart(const std::filesystem::path& data_folder,
                                         const std::filesystem::path& running);

// The installed program a plain start hands over to: the current version's `running` program, when
// it is newer than `running_version` (so an older install or the program itself is never started).
std::optional<std::filesystem::path> newer_installed_program(const std::filesystem::path& data_folder,
                                                             const std::filesystem::path& running,
                                                             std::string_view running_version);

}  // namespace kestrow::updater
