#pragma once
// Names of what the updater writes while it works: the downloaded package, and the temporary entries
// beside the installed versions. Kept in one place so the tidying recognises exactly what the updater
// itself made and nothing else in the data folder.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kestrow::updater {

// The data folder's folder that packages are downloaded into.
std::filesystem::path downloads_folder_in(const std::filesystem::path& data_folder);

// "<program>-<version>.tar.gz".
std::string package_file_name(std::string_view program, std::string_view version);
// Whether `name` has that form, for any program and any version.
bool is_package_file_name(std::string_view name);

// Temporary entries in the versions folder are "." + what they stand for + "-" + random hex digits,
// so no version folder or link ever carries such a name.
enum class ScratchKind {
    link,       // the next current link, before its rename
    unpacking,  // a package being unpacked
    replaced,   // an earlier folder of the same version, moved aside while its successor moves in
    removed,    // a version folder moved aside to be deleted
};

std::string scratch_name(ScratchKind kind, std::string_view version = {});

struct ScratchName {
    ScratchKind kind;
    std::string version;  // empty for a link
};
std::optional<ScratchName> read_scratch_name(std::string_view name);

}  // namespace kestrow::updater
