#pragma once
// Verified copies: a backup only ever gets its final name after SQLite read it back as healthy.

#include <expected>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "backup/backup_error.h"
#include "backup/records.h"
#include "backup/seams.h"
#include "backup/sqlite_file.h"

namespace kestrow::backup {

// SQLite's quick check: healthy, not healthy, or `verification_failed` when it cannot run.
// Files that may be damaged or are not ours are checked read-only, so the check cannot change them.
// A copy that only this call can reach is read through a memory map, which is faster.
std::expected<bool, BackupError> quick_check(const fs::path& path, const Seams& seams,
                                             OpenMode mode = OpenMode::read_write_create,
                                             bool private_copy = false);

struct CopyOptions {
    // A source that is not the live database is opened untrusted.
    OpenMode source = OpenMode::read_write;
    // A copy that nothing reads before it is flushed and checked as a whole is written without a
    // journal and without syncs of its own; a half-written one is thrown away, never repaired.
    bool unjournaled = false;
};

// A page-by-page copy through SQLite's online backup. A missing destination is created readable by
// the user only.
std::expected<void, BackupError> copy_database_online(const fs::path& source, const fs::path& destination,
                                                      const Seams& seams, const CopyOptions& options = {});

// Copies the live database to "<name>.tmp" in the backups folder, flushes and checks it, renames it
// into place. A failure removes what the copy wrote; unfinished copies that a killed process left in
// the folder go before the copy starts.
std::expected<PathOutcome, BackupError> write_backup_copy(const fs::path& live,
                                                          const fs::path& backups_folder,
                                                          std::string_view file_name, const Seams& seams);

// Up to 1 + rename_retries attempts, retry_pause apart; the last error when all fail.
std::error_code rename_with_retry(const fs::path& from, const fs::path& to, const Seams& seams);

// Runs "PRAGMA wal_checkpoint(TRUNCATE)" on the file; (busy, log frames, checkpointed frames).
struct CheckpointResult {
    long long busy = 0;
    long long log = 0;
    long long checkpointed = 0;
};
std::expected<CheckpointResult, BackupError> checkpoint_truncate(const fs::path& path, const Seams& seams);

enum class Presence { absent, present, unknown };
// Whether an entry is at the path; `unknown` when its metadata cannot be read for another reason.
Presence probe(const fs::path& path, const Seams& seams);
// True unless the entry is known to be absent, so a doubtful answer never lets a file be replaced.
bool entry_exists(const fs::path& path, const Seams& seams);
// Removes the entry; an absent entry is success.
std::error_code remove_if_present(const fs::path& path, const Seams& seams);
bool is_absence(const std::error_code& error);
// Removes a copy of ours together with the journal and log files SQLite may have left beside it.
void discard_copy(const fs::path& path, const Seams& seams);
// A journal or log SQLite keeps beside a temporary ".tmp" copy; it goes with the copy, and one whose
// copy is gone would be read into the next copy of that name.
bool is_unfinished_copy_journal(std::string_view name);
// Removes the temporary copies in the backups folder and whatever SQLite left beside them.
void sweep_unfinished_copies(const fs::path& backups_folder, const Seams& seams);

// The `create_backup` command.
std::expected<PathOutcome, BackupError> create_backup(const std::vector<fs::path>& candidates,
                                                      std::string_view file_name, std::string_view db_name,
                                                      const Seams& seams);

}  // namespace kestrow::backup
