#pragma once
// The logger: records at or above the level go to standard output and to a size-capped file.
// When a line would take the file past its cap, the file is moved to "<name>.old" (replacing the
// previous one) and a new file is started.

#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace kestrow::platform {

enum class LogLevel { Trace = 0, Debug, Info, Warn, Error };

inline constexpr std::size_t kLogFileCap = 40000;

// Creates the log folder if needed. Fails when the file cannot be opened.
std::expected<void, std::string> start_logging(LogLevel level, const std::filesystem::path& file,
                                               std::size_t cap = kLogFileCap);

// Where no log file can be kept: the file's lines go to standard error instead, never rotated.
void log_to_standard_error(LogLevel level);

bool log_enabled(LogLevel level);
void log(LogLevel level, std::string_view target, std::string_view message);

}  // namespace kestrow::platform
