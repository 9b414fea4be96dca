#pragma once
// File names: the rule every name from the page passes, the managed backup names and side names.

#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "backup/backup_error.h"

namespace kestrow::backup {

namespace fs = std::filesystem;

inline constexpr std::string_view kBackupsFolderName = "backups";
inline constexpr std::string_view kRestoringMarkerName = ".restoring";
inline constexpr std::string_view kPendingMarkerName = ".pending-restore-on-failure";

// Refuses empty names, "/", "\", "..", ":", NUL, a trailing blank or dot, a leading blank
// ("invalid backup filename") and Windows device names before the first dot ("reserved filename").
std::expected<void, BackupError> validate_backup_filename(std::string_view name);

struct ParsedBackupName {
    std::string kind;
    std::string created_at;
};

// "kestrow-" kind rest ".db"; nothing for any other name.
std::optional<ParsedBackupName> parse_managed_backup_name(std::string_view name);

// The suffix goes after the whole file name, never in place of an extension.
fs::path with_suffix(const fs::path& path, std::string_view suffix);

// A path as display text: each invalid UTF-8 sequence becomes U+FFFD.
std::string display_text(const fs::path& path);
std::string valid_utf8(std::string_view bytes);

// The last element of a path text, ignoring empty and "." elements; nothing when the path has none
// or ends in "..".
std::optional<std::string> last_element(std::string_view path_text);

// "kestrow-pre-restore-YYYY-MM-DD-HHMMSS-mmm.db" in UTC.
std::string safety_copy_name(std::chrono::system_clock::time_point now);

// Whole seconds since 1970 (0 for a clock before it).
std::uint64_t unix_seconds(std::chrono::system_clock::time_point now);

}  // namespace kestrow::backup
