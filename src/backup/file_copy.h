#pragma once
// A byte-for-byte copy of a database file that nothing can change while it is read.

#include <expected>
#include <filesystem>

#include "backup/backup_error.h"
#include "backup/seams.h"

namespace kestrow::backup {

// Copies the source file's bytes to the destination while a write transaction keeps every writer
// out. A log is only allowed when every frame of it is already in the file, so the file alone is
// the database. False when that cannot be had now (a writer, a reader holding old frames, any
// SQLite step failing): the caller copies page by page instead. An error is a failed write.
std::expected<bool, BackupError> copy_quiet_database(const fs::path& source, const fs::path& destination,
                                                     const Seams& seams);

}  // namespace kestrow::backup
