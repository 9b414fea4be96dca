#pragma once
// Where the live database and its backups folder are. Resolved anew on every call.

#include <expected>
#include <filesystem>
#include <string_view>
#include <vector>

#include "backup/backup_error.h"
#include "backup/seams.h"

namespace kestrow::backup {

struct DatabaseLocation {
    fs::path path;
    fs::path folder;
};

// The candidate folders in order, without duplicates (compared element by element).
std::vector<fs::path> candidate_data_dirs(const std::vector<fs::path>& folders);

// The first candidate holding an entry named `db_name`, else the first candidate.
std::expected<DatabaseLocation, BackupError> locate_database(const std::vector<fs::path>& candidates,
                                                             std::string_view db_name, const Seams& seams);

// "backups" inside the database folder, created with its parents when missing.
std::expected<fs::path, BackupError> ensure_backups_dir(const fs::path& database_folder, const Seams& seams);

}  // namespace kestrow::backup
