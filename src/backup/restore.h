#pragma once
// Restore with a safety copy, a durable marker and roll-back, and the resume of an interrupted one.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "backup/backup_error.h"
#include "backup/confirmation_state.h"
#include "backup/inspection.h"
#include "backup/records.h"
#include "backup/seams.h"

namespace kestrow::backup {

// What a failed restore had done to the live file; a roll-back only undoes a change that happened.
enum class LiveChange {
    none,
    // Removed after a safety copy of it had been written.
    removed,
    // Moved to its ".damaged" name, with its side files.
    moved_aside,
    // There was none; the restored file is the only one.
    created,
};

struct RestoreFailure {
    std::string safety_name;
    BackupError error;
    LiveChange live_change = LiveChange::none;
    // Copied from the request: an unsettled run leaves its state for the next start to settle.
    bool live_settled = true;
};

struct RestoreRequest {
    fs::path source;
    fs::path live;
    fs::path folder;
    std::string db_name;
    // False during a roll-back or a resume: the live file is not settled yet, so the marker stays
    // until it is.
    bool live_settled = true;
    // Named in the marker when this run makes no safety copy of its own.
    std::string fallback_safety;
    // The live file is a failed restore's own copy, which goes without being kept aside.
    bool live_is_ours = false;
};

// Writes "<path>.tmp" anew and durably and renames it over the path; the folder is flushed too. Its
// steps stay on the seams, so each can be failed; a failure removes the temporary file.
std::expected<void, BackupError> write_marker_atomic(const fs::path& path, std::string_view bytes,
                                                     const Seams& seams);

std::string restoring_marker_text(std::string_view safety_backup, std::string_view target,
                                  std::uint64_t created_at);

// Replaces the live file with a verified copy of `source`; the safety copy's name (possibly empty).
std::expected<std::string, RestoreFailure> restore_database_file(const RestoreRequest& request,
                                                                 const Seams& seams);

// Always `restore_attempt_failed`, carrying the failure's error and whether going back failed.
BackupError roll_back_failed_restore(const RestoreFailure& failure, const fs::path& live,
                                     const fs::path& folder, std::string_view db_name, const Seams& seams);

std::expected<PathOutcome, BackupError> restore_backup(ConfirmationState& confirmations,
                                                       std::string_view token,
                                                       const std::vector<fs::path>& candidates,
                                                       std::string_view source, std::string_view db_name,
                                                       bool allow_external, MigrationNames known,
                                                       const Seams& seams);

// Settles a restore that a ".restoring" marker shows unfinished, from what is on disk.
std::expected<PathOutcome, BackupError> resume_interrupted_restore(const std::vector<fs::path>& candidates,
                                                                   std::string_view db_name,
                                                                   const Seams& seams);

}  // namespace kestrow::backup
