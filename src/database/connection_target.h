#pragma once
// Connection targets: "sqlite:" and a bare file name, or "sqlite:profiles/<segment>/<file>".
// Pure checks; nothing here touches the file system.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace kestrow::database {

std::expected<void, std::string> check_path_segment(std::string_view segment);

// The file's path relative to the configuration folder, or the failure text.
std::expected<std::filesystem::path, std::string> validate_connection_target(std::string_view target);

}  // namespace kestrow::database
