#pragma once
// Listing the managed backups, the retention sweep of one kind, and the purge of the whole folder.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "backup/backup_error.h"
#include "backup/confirmation_state.h"
#include "backup/names.h"
#include "backup/records.h"
#include "backup/seams.h"

namespace kestrow::backup {

// What the ordering looks at. Pre-update names carry a version before their date, so they are
// ordered by that date and, within a day, by when the file was written.
struct OrderItem {
    std::string key;
    bool by_write_time = false;
    std::int64_t write_time_ns = 0;
};

OrderItem order_item(const ParsedBackupName& parsed, std::int64_t write_time_ns);

// Indices of the items, newest first: keys compared byte by byte (a longer key that extends a
// shorter one is newer); equal keys keep their given order, except that items ordered by write time
// are sorted among themselves by it.
std::vector<std::size_t> newest_first(const std::vector<OrderItem>& items);

// The smallest keepCount a sweep accepts for the kind; refusals name the argument.
std::expected<void, BackupError> check_sweep_arguments(std::string_view backup_type,
                                                       std::uint64_t keep_count);

std::expected<std::vector<BackupInfo>, BackupError> list_backups(const std::vector<fs::path>& candidates,
                                                                 std::string_view db_name,
                                                                 const Seams& seams);

std::expected<DeletedBackups, BackupError> cleanup_old_backups(const std::vector<fs::path>& candidates,
                                                               std::string_view backup_type,
                                                               std::uint64_t keep_count,
                                                               std::string_view db_name, const Seams& seams);

std::expected<DeletedBackups, BackupError> purge_all_backups(ConfirmationState& confirmations,
                                                             std::string_view token,
                                                             const std::vector<fs::path>& candidates,
                                                             std::string_view db_name, const Seams& seams);

}  // namespace kestrow::backup
