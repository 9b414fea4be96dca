#pragma once
// Files the user takes away: a text export, a damaged database with its side files, and a look at
// the backups folder.

#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "backup/backup_error.h"
#include "backup/export_auth.h"
#include "backup/records.h"
#include "backup/seams.h"

namespace kestrow::backup {

std::expected<PathOutcome, BackupError> export_text_file(PendingExportDestinations& registry,
                                                         std::string_view destination,
                                                         std::string_view contents,
                                                         MonotonicClock::time_point now, const Seams& seams);

std::expected<PathOutcome, BackupError> export_damaged_file(
    PendingExportDestinations& registry, const std::vector<fs::path>& candidates, std::string_view db_name,
    std::string_view destination, MonotonicClock::time_point now, const Seams& seams);

// Opens a folder in the system's file manager; the error is the opener's text.
using FolderOpener = std::function<std::expected<void, std::string>(const fs::path&)>;

std::expected<void, BackupError> open_backup_folder(const std::vector<fs::path>& candidates,
                                                    std::string_view db_name, const FolderOpener& opener,
                                                    const Seams& seams);

}  // namespace kestrow::backup
