#pragma once
// The pending-update marker and the restore marker beside the live database.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backup/backup_error.h"
#include "backup/seams.h"

namespace kestrow::backup {

// The text of one string member of a marker: the whole text is one JSON object holding the member
// once as a string (or an array holding just that string); nothing for anything else.
std::optional<std::string> read_marker_member(std::string_view text, std::string_view member);

std::expected<void, BackupError> write_pending_marker(const std::vector<fs::path>& candidates,
                                                      std::string_view db_name, std::string_view marker_json,
                                                      const Seams& seams);
std::expected<std::optional<std::string>, BackupError> get_pending_marker(
    const std::vector<fs::path>& candidates, std::string_view db_name, const Seams& seams);
std::expected<void, BackupError> delete_pending_marker(const std::vector<fs::path>& candidates,
                                                       std::string_view db_name, const Seams& seams);
std::expected<std::optional<std::string>, BackupError> get_restoring_marker(
    const std::vector<fs::path>& candidates, std::string_view db_name, const Seams& seams);

}  // namespace kestrow::backup
