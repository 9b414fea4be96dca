/*
 * Makes and verifies copies of an SQLite database and puts them in place. create_backup checks the
 * name, finds the live database and the backups folder, and hands over to write_backup_copy. That
 * function clears leftovers, fills a temporary file through copy_quiet_database or, when that
 * reports false, SQLite's online backup, then flushes and checks it before the rename. File
 * operations, pauses and injected SQLite faults come in through Seams, and failures travel back as
 * BackupError values.
 */
#include "backup/copies.h"

#include <future>
#include <limits>
#include <optional>
#include <system_error>

#include "backup/file_copy.h"
#include "backup/location.h"
#include "backup/names.h"

namespace kestrow::backup {

namespace {

BackupError from_failure(const SqliteFailure& failure) {
    return backup_error_from_sqlite(failure.code, failure.message.c_str());
}

}  // namespace

// A path that leads through a regular file counts as absent too, since nothing can exist below a
// file.
bool is_absence(const std::error_code& error) {
    return error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory;
}

// A failure such as denied access gives unknown, because it proves nothing about the entry itself.
Presence probe(const fs::path& path, const Seams& seams) {
    auto info = seams.files.stat(path);
    if (info) return Presence::present;
    return is_absence(info.error()) ? Presence::absent : Presence::unknown;
}

bool entry_exists(const fs::path& path, const Seams& seams) { return probe(path, seams) != Presence::absent; }

std::error_code remove_if_present(const fs::path& path, const Seams& seams) {
    std::error_code error = seams.files.remove(path);
    return is_absence(error) ? std::error_code() : error;
}

// Each removal is tried whatever became of the others, and their errors are dropped, so a caller
// that is already failing keeps its own error.
void discard_copy(const fs::path& path, const Seams& seams) {
    remove_if_present(path, seams);
    for (std::string_view suffix : {"-journal", "-wal", "-shm"})
        remove_if_present(with_suffix(path, suffix), seams);
}

// Reads just the first result row. A healthy database yields the single row "ok"; a damaged one
// yields a description of a problem there, which becomes false rather than an error.
std::expected<bool, BackupError> quick_check(const fs::path& path, const Seams& seams, OpenMode mode,
                                             bool private_copy) {
    auto failed = [&](const std::string& reason) {
        return std::unexpected(BackupError(VerificationFailed{display_text(path), reason}));
    };
    auto db = open_database(path, mode, seams);
    if (!db) return failed(db.error().message);
    // Lives until the function returns, so the limit also covers the prepare and the step below.
    // It is declared after db and is therefore destroyed before the connection it was given.
    std::optional<RunLimit> limit;
    if (mode == OpenMode::untrusted) {
        limit.emplace(db->get(), std::numeric_limits<std::uint64_t>::max(),
                      seams.limits.untrusted_check_time);
    }
    // Mapped reads are unsafe only for a file that another process may truncate meanwhile.
    if (private_copy) sqlite3_exec(db->get(), "PRAGMA mmap_size=2147418112", nullptr, nullptr, nullptr);
    auto statement = prepare(db->get(), "PRAGMA quick_check", path, seams);
    if (!statement) return failed(statement.error().message);
    auto rc = step(statement->get(), db->get(), path, seams);
    if (!rc) return failed(rc.error().message);
    if (*rc != SQLITE_ROW) return failed("quick_check returned no rows");
    // The type has to be read before sqlite3_column_text, which converts other types to text and
    // would hide the difference.
    if (sqlite3_column_type(statement->get(), 0) != SQLITE_TEXT)
        return failed("quick_check returned no text");
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement->get(), 0));
    return text != nullptr && std::string_view(text) == "ok";
}

std::expected<void, BackupError> copy_database_online(const fs::path& source, const fs::path& destination,
                                                      const Seams& seams, const CopyOptions& options) {
    auto src = open_database(source, options.source, seams);
    if (!src) return std::unexpected(source_unreadable(src.error().message));
    // Created here so that SQLite writes into a file only the user can read; an existing destination
    // database is overwritten page by page.
    if (auto error = seams.files.write(destination, {}, {.exclusive = true, .private_to_user = true});
        error && error != std::errc::file_exists) {
        // An existing destination does not end up here: file_exists is let through, and the backup
        // then overwrites that database.
        return std::unexpected(backup_error_from_io(error));
    }
    auto dst = open_database(destination, OpenMode::read_write_create, seams);
    if (!dst) return std::unexpected(from_failure(dst.error()));
    if (options.unjournaled) {
        sqlite3_exec(dst->get(), "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF", nullptr, nullptr,
                     nullptr);
    }

    // An injected code takes the place of SQLite's own; it has no message, so the code's
    // description is used.
    if (seams.sqlite_fault) {
        if (int rc = seams.sqlite_fault(SqliteStep::backup_init, destination); rc != SQLITE_OK) {
            return std::unexpected(backup_error_from_sqlite(rc, nullptr));
        }
    }
    // SQLite reports a failed init on the destination connection, hence the error is read from
    // dst. The backup is declared after both connections so that it ends before either of them
    // closes.
    OnlineBackup backup(sqlite3_backup_init(dst->get(), "main", src->get(), "main"));
    if (!backup) return std::unexpected(from_failure(failure_of(dst->get(), sqlite3_errcode(dst->get()))));

    int busy_in_a_row = 0;
    for (;;) {
        int rc = seams.sqlite_fault ? seams.sqlite_fault(SqliteStep::backup_step, destination) : SQLITE_OK;
        if (rc == SQLITE_OK) rc = sqlite3_backup_step(backup.get(), seams.limits.pages_per_step);
        // The low byte is the primary code. SQLITE_BUSY_SNAPSHOT, for instance, is 517, and 517 &
        // 0xff gives 5, SQLITE_BUSY, so extended codes are retried as well.
        int primary = rc & 0xff;
        if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) {
            // With max_busy_steps at 3, three refusals in a row each lead to a pause and the
            // fourth gives up. A busy step is not fatal to the backup, so the same object can be
            // stepped again.
            if (++busy_in_a_row > seams.limits.max_busy_steps) {
                return std::unexpected(unknown_error("backup could not acquire the database (busy/locked)"));
            }
            seams.sleep(seams.limits.busy_pause);
            continue;
        }
        if (rc == SQLITE_OK) {
            // Progress clears the count, so a long copy that is held up now and then does not use
            // up its retries.
            busy_in_a_row = 0;
            continue;
        }
        if (rc == SQLITE_DONE) break;
        return std::unexpected(from_failure(failure_of(dst->get(), rc)));
    }
    return {};
}

std::expected<CheckpointResult, BackupError> checkpoint_truncate(const fs::path& path, const Seams& seams) {
    auto db = open_database(path, OpenMode::read_write, seams);
    if (!db) return std::unexpected(from_failure(db.error()));
    auto statement = prepare(db->get(), "PRAGMA wal_checkpoint(TRUNCATE)", path, seams);
    if (!statement) return std::unexpected(from_failure(statement.error()));
    auto rc = step(statement->get(), db->get(), path, seams);
    if (!rc) return std::unexpected(from_failure(rc.error()));
    if (*rc != SQLITE_ROW) return std::unexpected(unknown_error("wal_checkpoint returned no rows"));
    return CheckpointResult{sqlite3_column_int64(statement->get(), 0),
                            sqlite3_column_int64(statement->get(), 1),
                            sqlite3_column_int64(statement->get(), 2)};
}

// The ".tmp" part matters: "a.db.tmp-wal" matches, while "a.db-wal", which belongs to a finished
// copy, does not.
bool is_unfinished_copy_journal(std::string_view name) {
    for (std::string_view suffix : {".tmp-journal", ".tmp-wal", ".tmp-shm"}) {
        if (name.ends_with(suffix)) return true;
    }
    return false;
}

// Gathers the paths first and removes them afterwards, so the folder does not change under the
// iterator. A listing error ends the gathering, and what was found until then is still removed.
// All temporary names are taken, whoever wrote them, so this has to run before the caller creates
// its own.
void sweep_unfinished_copies(const fs::path& backups_folder, const Seams& seams) {
    std::error_code error;
    std::vector<fs::path> unfinished;
    for (fs::directory_iterator it(backups_folder, error), end; !error && it != end; it.increment(error)) {
        std::string name = it->path().filename().string();
        if (name.ends_with(".tmp") || is_unfinished_copy_journal(name)) unfinished.push_back(it->path());
    }
    for (const auto& path : unfinished) remove_if_present(path, seams);
}

std::expected<PathOutcome, BackupError> write_backup_copy(const fs::path& live,
                                                          const fs::path& backups_folder,
                                                          std::string_view file_name, const Seams& seams) {
    fs::path destination = backups_folder / std::string(file_name);
    // Staying in the same folder keeps the later rename within one file system, where it replaces
    // the name in one step.
    fs::path temporary = with_suffix(destination, ".tmp");
    // An unverified copy a killed process left takes the space this one needs, and its journal would
    // be rolled back into the new copy.
    sweep_unfinished_copies(backups_folder, seams);
    // On a full disk the copy's own bytes are what the live database needs next.
    auto failed = [&](BackupError error) {
        discard_copy(temporary, seams);
        return std::unexpected(std::move(error));
    };

    auto quiet = copy_quiet_database(live, temporary, seams);
    if (!quiet) return failed(quiet.error());
    // False is not a failure: no quiet copy was made, and the online backup has to produce the
    // file instead.
    if (!*quiet) {
        if (auto copied = copy_database_online(live, temporary, seams, {.unjournaled = true}); !copied)
            return failed(copied.error());
    }

    // Both read the finished copy only, so the flush and the check run side by side.
    auto flush = [&] { return seams.files.sync_file(temporary); };
    std::future<std::error_code> flushed;
    // std::async throws when no thread can be started. The deferred form then runs the flush
    // inside flushed.get(), after the check, which is slower but gives the same result.
    try {
        flushed = std::async(std::launch::async, flush);
    } catch (const std::system_error&) {
        flushed = std::async(std::launch::deferred, flush);
    }
    auto healthy = quick_check(temporary, seams, OpenMode::read_write_create, true);
    // Waits for the flush before looking at either result, because a failure removes the temporary
    // file that the flush is still using.
    std::error_code flush_error = flushed.get();
    if (!healthy || !*healthy) {
        return failed(VerificationFailed{display_text(destination), "quick_check failed on the new backup"});
    }
    if (flush_error) return failed(backup_error_from_io(flush_error));
    // The order decides what a crash can leave behind. The contents are flushed before the final
    // name appears, and syncing the folder afterwards makes the name itself durable.
    if (auto error = seams.files.rename(temporary, destination)) return failed(backup_error_from_io(error));
    if (auto error = seams.files.sync_folder(backups_folder)) return failed(backup_error_from_io(error));

    // Keeps the live log short; a reader that holds it open only delays this, so failures are ignored.
    (void)checkpoint_truncate(live, seams);
    return PathOutcome{true, display_text(destination)};
}

std::error_code rename_with_retry(const fs::path& from, const fs::path& to, const Seams& seams) {
    std::error_code error = seams.files.rename(from, to);
    // The pause comes before each retry, so a rename that works at once costs no wait and the last
    // failure is returned without one.
    for (int attempt = 0; error && attempt < seams.limits.rename_retries; ++attempt) {
        seams.sleep(seams.limits.retry_pause);
        error = seams.files.rename(from, to);
    }
    return error;
}

std::expected<PathOutcome, BackupError> create_backup(const std::vector<fs::path>& candidates,
                                                      std::string_view file_name, std::string_view db_name,
                                                      const Seams& seams) {
    // The name is checked before any disk access because it is later joined to the folder path.
    // The backups folder is prepared only once the live database has been located and not found
    // absent; a doubtful answer passes here and leaves the copy to report the real error.
    if (auto valid = validate_backup_filename(file_name); !valid) return std::unexpected(valid.error());
    auto location = locate_database(candidates, db_name, seams);
    if (!location) return std::unexpected(location.error());
    if (!entry_exists(location->path, seams))
        return std::unexpected(source_unreadable("live database not found"));
    auto backups = ensure_backups_dir(location->folder, seams);
    if (!backups) return std::unexpected(backups.error());
    return write_backup_copy(location->path, *backups, file_name, seams);
}

}  // namespace kestrow::backup
