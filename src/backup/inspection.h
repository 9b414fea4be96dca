#pragma once
// Which file a restore source names, whether SQLite judges it sound, and which migrations it carries.

#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "backup/backup_error.h"
#include "backup/records.h"
#include "backup/seams.h"

namespace kestrow::backup {

using MigrationNames = std::span<const std::string_view>;

// The path to restore from. Without `allow_external` only the last element counts, looked up in the
// backups folder as a managed backup that is no link and resolves inside the folder.
std::expected<fs::path, BackupError> validate_restore_source(const fs::path& database_folder,
                                                             std::string_view source, bool allow_external,
                                                             const Seams& seams);

std::expected<fs::path, BackupError> check_inside_backups_dir(const fs::path& backups_folder,
                                                              const fs::path& candidate);

// The names in `_migrations`, ascending; refused when any is not among `known` (the last of which is
// this build's schema version).
std::expected<std::vector<std::string>, BackupError> inspect_backup_file(const fs::path& path,
                                                                         MigrationNames known,
                                                                         const Seams& seams);

// The given names that `known` does not hold, in input order.
std::vector<std::string> unknown_migration_names(const std::vector<std::string>& names, MigrationNames known);

std::expected<BackupInspection, BackupError> inspect_backup(const std::vector<fs::path>& candidates,
                                                            std::string_view source, std::string_view db_name,
                                                            bool allow_external, MigrationNames known,
                                                            const Seams& seams);

std::expected<void, BackupError> verify_restore_source(const std::vector<fs::path>& candidates,
                                                       std::string_view source, std::string_view db_name,
                                                       bool allow_external, MigrationNames known,
                                                       const Seams& seams);

std::expected<IntegrityReport, BackupError> check_database_integrity(const std::vector<fs::path>& candidates,
                                                                     std::string_view db_name,
                                                                     std::string_view mode,
                                                                     const Seams& seams);

}  // namespace kestrow::backup
