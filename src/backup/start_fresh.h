#pragma once
// Start fresh: the live database and its side files move aside under ".damaged" names, so the next
// open creates a new, empty database while the old files stay on disk.

#include <expected>
#include <filesystem>
#include <string_view>
#include <vector>

#include "backup/backup_error.h"
#include "backup/confirmation_state.h"
#include "backup/records.h"
#include "backup/seams.h"

namespace kestrow::backup {

std::expected<StartFreshResult, BackupError> start_fresh(ConfirmationState& confirmations,
                                                         std::string_view token,
                                                         const std::vector<fs::path>& candidates,
                                                         std::string_view db_name, const Seams& seams);

}  // namespace kestrow::backup
