#include "backup/start_fresh.h"

#include "backup/confirmation.h"
#include "backup/copies.h"
#include "backup/location.h"
#include "backup/names.h"

namespace kestrow::backup {

std::expected<StartFreshResult, BackupError> start_fresh(ConfirmationState& confirmations,
                                                         std::string_view token,
                                                         const std::vector<fs::path>& candidates,
                                                         std::string_view db_name, const Seams& seams) {
    if (auto consumed = consume_confirmation(confirmations, "start_fresh", token); !consumed) {
        return std::unexpected(consumed.error());
    }
    auto location = locate_database(candidates, db_name, seams);
    if (!location) return std::unexpected(location.error());
    const fs::path& live = location->path;
    fs::path preserved = with_suffix(live, ".damaged");
    fs::path wal = with_suffix(live, "-wal");
    fs::path preserved_wal = with_suffix(preserved, "-wal");

    bool database_exists = entry_exists(live, seams);
    // A log left at the live name would be read into the new, empty database (or deleted with its
    // committed frames), so the log moves first and the file follows it, or nothing moves at all.
    bool moved_wal = false;
    if (entry_exists(wal, seams)) {
        if (auto error = seams.files.rename(wal, preserved_wal))
            return std::unexpected(backup_error_from_io(error));
        moved_wal = true;
    } else if (database_exists) {
        // The earlier set's log would be read as belonging to the file preserved now.
        if (auto error = remove_if_present(preserved_wal, seams))
            return std::unexpected(backup_error_from_io(error));
    }
    if (database_exists) {
        if (auto error = rename_with_retry(live, preserved, seams)) {
            if (moved_wal) rename_with_retry(preserved_wal, wal, seams);
            return std::unexpected(backup_error_from_io(error));
        }
    }
    fs::path shm = with_suffix(live, "-shm");
    if (entry_exists(shm, seams)) {
        // The first connection to the new file rebuilds the shared-memory index, so one left here is
        // harmless.
        seams.files.rename(shm, with_suffix(preserved, "-shm"));
    }
    seams.files.sync_folder(location->folder);
    return StartFreshResult{display_text(preserved)};
}

}  // namespace kestrow::backup
