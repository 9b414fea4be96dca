/*
 * Writes files to a destination the user picked, and opens the backups folder. Both exports first
 * spend the destination's entry in the shared registry, so after any later refusal the path has to
 * be picked again. They then vet the name, refuse a path that is already taken, and create files
 * exclusively. The damaged-database export works from bytes held in memory: it reads the database
 * and its side files, and only then asks SQLite whether the database is really damaged.
 */
#include "backup/exports.h"

#include "backup/copies.h"
#include "backup/location.h"
#include "backup/names.h"

namespace kestrow::backup {

namespace {

// SQLite names its write-ahead log and shared-memory file by appending these to the database's
// file name.
constexpr std::string_view kSideSuffixes[] = {"-wal", "-shm"};

// Turns an I/O error into a refusal that keeps the underlying detail. Requires
// backup_error_from_io to yield an Unknown, because the result of `as<Unknown>()` is dereferenced
// directly.
BackupError refused_io(const std::error_code& error) {
    return permission_denied(backup_error_from_io(error).as<Unknown>()->underlying);
}

// Only the last element has to pass the backup filename rules; the folders before it are covered
// by the consumed registry entry.
std::expected<void, BackupError> check_destination_name(std::string_view destination) {
    auto name = last_element(destination);
    if (!name) return std::unexpected(permission_denied("invalid export destination"));
    return validate_backup_filename(*name);
}

}  // namespace

std::expected<PathOutcome, BackupError> export_text_file(PendingExportDestinations& registry,
                                                         std::string_view destination,
                                                         std::string_view contents,
                                                         MonotonicClock::time_point now, const Seams& seams) {
    if (auto consumed = consume_export_destination(registry, destination, now); !consumed) {
        return std::unexpected(consumed.error());
    }
    if (auto valid = check_destination_name(destination); !valid) return std::unexpected(valid.error());
    fs::path path{std::string(destination)};
    // This test gives the plain message; exclusive creation below still refuses a file that
    // appears in between.
    if (entry_exists(path, seams)) return std::unexpected(permission_denied("destination already exists"));
    if (auto error = seams.files.write(path, contents, {.exclusive = true}))
        return std::unexpected(refused_io(error));
    return PathOutcome{true, std::string(destination)};
}

std::expected<PathOutcome, BackupError> export_damaged_file(
    PendingExportDestinations& registry, const std::vector<fs::path>& candidates, std::string_view db_name,
    std::string_view destination, MonotonicClock::time_point now, const Seams& seams) {
    if (auto consumed = consume_export_destination(registry, destination, now); !consumed) {
        return std::unexpected(consumed.error());
    }
    auto location = locate_database(candidates, db_name, seams);
    if (!location) return std::unexpected(location.error());
    auto database = seams.files.read(location->path);
    if (!database) return std::unexpected(refused_io(database.error()));
    // Read before quick_check opens the database, since opening one in WAL mode can itself touch
    // the shared-memory file.
    std::vector<std::pair<std::string_view, std::string>> sides;
    for (std::string_view suffix : kSideSuffixes) {
        if (auto bytes = seams.files.read(with_suffix(location->path, suffix)))
            sides.emplace_back(suffix, std::move(*bytes));
    }
    // Only a check that ran and passed refuses the export. A check that could not run counts as
    // damage, so a database SQLite cannot open can still be taken away.
    if (auto healthy = quick_check(location->path, seams, OpenMode::read_only); healthy && *healthy) {
        return std::unexpected(permission_denied("export refused: source database is not damaged"));
    }
    if (auto valid = check_destination_name(destination); !valid) return std::unexpected(valid.error());
    fs::path path{std::string(destination)};
    if (entry_exists(path, seams)) return std::unexpected(permission_denied("destination already exists"));
    // Every target is tested before the first write, so a leftover "-wal" at the destination
    // refuses the export while nothing has been written yet.
    for (const auto& [suffix, bytes] : sides) {
        if (entry_exists(with_suffix(path, suffix), seams))
            return std::unexpected(permission_denied("destination already exists"));
    }
    if (auto error = seams.files.write(path, *database, {.exclusive = true}))
        return std::unexpected(refused_io(error));
    // Committed transactions may live in the log alone, so a side file that cannot be written fails the
    // export.
    for (const auto& [suffix, bytes] : sides) {
        if (auto error = seams.files.write(with_suffix(path, suffix), bytes, {.exclusive = true})) {
            return std::unexpected(refused_io(error));
        }
    }
    return PathOutcome{true, std::string(destination)};
}

std::expected<void, BackupError> open_backup_folder(const std::vector<fs::path>& candidates,
                                                    std::string_view db_name, const FolderOpener& opener,
                                                    const Seams& seams) {
    auto location = locate_database(candidates, db_name, seams);
    if (!location) return std::unexpected(location.error());
    auto backups = ensure_backups_dir(location->folder, seams);
    if (!backups) return std::unexpected(backups.error());
    // Calling an empty std::function would throw, so a missing opener is reported as an error
    // instead.
    if (!opener) return std::unexpected(unknown_error("no file manager is available"));
    if (auto opened = opener(*backups); !opened) return std::unexpected(unknown_error(opened.error()));
    return {};
}

}  // namespace kestrow::backup
