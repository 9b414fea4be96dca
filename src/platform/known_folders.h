#pragma once
#include <expected>
#include <filesystem>
#include <string>

namespace kestrow::platform {

inline constexpr const char* kApplicationIdentifier = "kestrow.morvane.beta";

// $XDG_DATA_HOME (default ~/.local/share) plus the identifier; not created here.
// The data folder and the configuration folder are this one folder.
std::expected<std::filesystem::path, std::string> application_data_folder();

// The data folder's "logs" folder: where the logger's file lives.
std::expected<std::filesystem::path, std::string> application_log_folder();

// $XDG_CACHE_HOME (default ~/.cache) plus the identifier.
std::expected<std::filesystem::path, std::string> application_cache_folder();

}  // namespace kestrow::platform
