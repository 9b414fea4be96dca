/*
 * Turns an ordered list of data folders into the one database path that the restore and marker
 * code works beside, reaching the disk through `seams.files`.
 */
#include "backup/location.h"

#include "backup/names.h"

namespace kestrow::backup {

std::vector<fs::path> candidate_data_dirs(const std::vector<fs::path>& folders) {
    std::vector<fs::path> out;
    for (const auto& folder : folders) {
        bool seen = false;
        for (const auto& kept : out) {
            if (kept == folder) seen = true;
        }
        if (!seen) out.push_back(folder);
    }
    return out;
}

std::expected<DatabaseLocation, BackupError> locate_database(const std::vector<fs::path>& candidates,
                                                             std::string_view db_name, const Seams& seams) {
    // Checked before the name is joined to a folder, since a separator or ".." in it could lead
    // outside the candidates.
    if (auto valid = validate_backup_filename(db_name); !valid) return std::unexpected(valid.error());
    if (candidates.empty()) return std::unexpected(unknown_error("no app data directory"));
    for (const auto& folder : candidates) {
        fs::path path = folder / std::string(db_name);
        // A stat error counts as not here, so the search moves on to the next folder.
        if (seams.files.stat(path)) return DatabaseLocation{path, folder};
    }
    // Finding nothing is still a success: the caller gets the path where the database would be.
    return DatabaseLocation{candidates.front() / std::string(db_name), candidates.front()};
}

std::expected<fs::path, BackupError> ensure_backups_dir(const fs::path& database_folder, const Seams& seams) {
    fs::path folder = database_folder / std::string(kBackupsFolderName);
    if (auto error = seams.files.create_folders(folder)) return std::unexpected(backup_error_from_io(error));
    return folder;
}

}  // namespace kestrow::backup
