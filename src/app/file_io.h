#pragma once
// File reading for paths that already passed their scope check.
#include <filesystem>
#include <optional>
#include <string>

namespace kestrow {

// The bytes of a regular file; nullopt when it is missing, not a regular file, or a link (the
// check resolved links already, so one appearing now is refused).
std::optional<std::string> read_regular_file(const std::filesystem::path& path);

}  // namespace kestrow
