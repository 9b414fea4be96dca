#pragma once
#include <expected>
#include <filesystem>
#include <string>

namespace kestrow::platform {

inline constexpr const char* kApplicationIdentifier = "kestrow.morvane.beta";

// $XDG_DATA_HOME (default ~/.local/share) plus the identifier; not created here.
// The data folder and the configuration folder are this one folder.
std::expected<std::filesystem::path, std::string> application_data_folder();

}  // namespace kestrow::platform
