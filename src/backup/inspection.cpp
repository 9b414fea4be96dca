/*
 * Decides whether a file can serve as a restore source, and runs SQLite's integrity checks on the
 * program's own database. inspect_backup and verify_restore_source take the same path: locate the
 * database, resolve the source with validate_restore_source, then read it with
 * inspect_backup_file. The first turns most refusals into a report, while the second passes each
 * error on. The source is opened as untrusted and must pass a soundness check and a schema check
 * before its migration names are read and compared with the known ones.
 */
#include "backup/inspection.h"

#include <algorithm>

#include "backup/copies.h"
#include "backup/location.h"
#include "backup/names.h"
#include "backup/sqlite_file.h"
#include "platform/text.h"

namespace kestrow::backup {

namespace {

BackupError from_failure(const SqliteFailure& failure) {
    return backup_error_from_sqlite(failure.code, failure.message.c_str());
}

// Compares whole elements, not text: "/data/backups2/a.db" is not under "/data/backups", though
// the strings share a prefix. A path equal to the prefix counts as inside.
bool starts_with_elements(const fs::path& path, const fs::path& prefix) {
    auto p = path.begin();
    for (auto q = prefix.begin(); q != prefix.end(); ++q, ++p) {
        // A trailing separator shows up as an empty last element.
        if (q->empty() && std::next(q) == prefix.end()) return true;
        // The end test has to come first, because a path shorter than the prefix leaves `p` with
        // nothing to dereference.
        if (p == path.end() || *p != *q) return false;
    }
    return true;
}

// The definitions the migrations have given the one view this program creates, as SQLite keeps
// them. Any other view, and any trigger, would run SQL of the file's own once it is restored.
constexpr std::string_view kTasksVisibleDefinitions[] = {
    "CREATE VIEW tasks_visible AS SELECT * FROM tasks WHERE deleted_at IS NULL AND (task_type = 'one_off' "
    "OR task_type IS NULL)",
    "CREATE VIEW tasks_visible AS SELECT * FROM tasks WHERE deleted_at IS NULL AND (task_type IN ('one_off', "
    "'recurring') OR task_type IS NULL)",
    "CREATE VIEW tasks_visible AS SELECT * FROM tasks WHERE deleted_at IS NULL",
};

// The view points into memory SQLite owns, so it is valid only until the statement is stepped or
// finalized. The text is fetched before its length, so that the byte count is that of the UTF-8
// form. NULL, which SQLite stores as the sql of automatic indexes, becomes an empty view.
std::string_view column_text(sqlite3_stmt* statement, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text == nullptr ? std::string_view()
                           : std::string_view(text, sqlite3_column_bytes(statement, column));
}

// Whether the schema holds only what this program creates: tables (the full-text ones included),
// their indexes, tasks_visible as a migration wrote it, and `_migrations` as a plain table.
std::expected<bool, SqliteFailure> holds_only_our_objects(sqlite3* db, const fs::path& path,
                                                          const Seams& seams) {
    auto statement = prepare(db, "SELECT type, name, sql FROM sqlite_schema", path, seams);
    if (!statement) return std::unexpected(statement.error());
    for (;;) {
        auto rc = step(statement->get(), db, path, seams);
        if (!rc) return std::unexpected(rc.error());
        // An empty schema also ends here with true; inspect_backup_file then refuses it because
        // `_migrations` cannot be selected from.
        if (*rc == SQLITE_DONE) return true;
        std::string_view type = column_text(statement->get(), 0);
        std::string_view name = column_text(statement->get(), 1);
        std::string_view sql = column_text(statement->get(), 2);
        // Tables and indexes under other names pass; the branches below only turn entries down.
        bool ours = true;
        if (type == "trigger") {
            ours = false;
        } else if (type == "view") {
            // The definition must match character for character, so a view with the right name but
            // different spacing is refused too. A migration that redefines the view needs its new
            // text added to the list above, or backups made after it are turned away.
            ours = name == "tasks_visible" &&
                   std::find(std::begin(kTasksVisibleDefinitions), std::end(kTasksVisibleDefinitions), sql) !=
                       std::end(kTasksVisibleDefinitions);
        } else if (name == "_migrations") {
            // The caller selects from `_migrations` next. On a virtual table that would run a
            // module's code instead of reading stored rows.
            ours = type == "table" && !sql.starts_with("CREATE VIRTUAL");
        }
        if (!ours) return false;
    }
}

}  // namespace

// Both paths are made canonical before they are compared, so links and ".." cannot hide where the
// candidate really lies. Resolving only one would also fail a good file: if the backups folder is
// a link to "/mnt/b", its files resolve to "/mnt/b/...". canonical needs an existing path, so a
// missing candidate is reported as not found, while an unresolvable folder is an I/O error.
std::expected<fs::path, BackupError> check_inside_backups_dir(const fs::path& backups_folder,
                                                              const fs::path& candidate) {
    std::error_code error;
    fs::path folder = fs::canonical(backups_folder, error);
    if (error) return std::unexpected(backup_error_from_io(error));
    fs::path resolved = fs::canonical(candidate, error);
    if (error) return std::unexpected(source_unreadable("restore source not found"));
    if (!starts_with_elements(resolved, folder)) {
        return std::unexpected(source_unreadable("restore source escapes the backups directory"));
    }
    return resolved;
}

// With `allow_external` the source is taken as a full path and only has to exist; the name, link
// and folder rules are skipped. Otherwise the folders in `source` are ignored: "/elsewhere/a.db"
// is looked up as "a.db" in the backups folder, and must still be a managed name.
std::expected<fs::path, BackupError> validate_restore_source(const fs::path& database_folder,
                                                             std::string_view source, bool allow_external,
                                                             const Seams& seams) {
    if (allow_external) {
        std::error_code error;
        fs::path resolved = fs::canonical(fs::path(std::string(source)), error);
        if (error) return std::unexpected(source_unreadable("restore source not found"));
        return resolved;
    }
    auto backups = ensure_backups_dir(database_folder, seams);
    if (!backups) return std::unexpected(backups.error());
    auto name = last_element(source);
    if (!name || !text::is_valid_utf8(*name))
        return std::unexpected(source_unreadable("invalid restore source"));
    if (auto valid = validate_backup_filename(*name); !valid) return std::unexpected(valid.error());
    if (!parse_managed_backup_name(*name))
        return std::unexpected(source_unreadable("not a managed backup filename"));
    fs::path candidate = *backups / *name;
    // The folder check alone would accept a link to another file in the same folder, as it sees
    // only the resolved path. A failing stat is let through here, because a missing file is caught
    // when the candidate is resolved.
    if (auto info = seams.files.stat(candidate); info && info->is_symlink) {
        return std::unexpected(source_unreadable("restore source is a symlink"));
    }
    return check_inside_backups_dir(*backups, candidate);
}

// A repeated unknown name is returned once per occurrence, and an empty `known` makes every name
// unknown.
std::vector<std::string> unknown_migration_names(const std::vector<std::string>& names,
                                                 MigrationNames known) {
    std::vector<std::string> out;
    for (const auto& name : names) {
        if (std::find(known.begin(), known.end(), std::string_view(name)) == known.end()) out.push_back(name);
    }
    return out;
}

std::expected<std::vector<std::string>, BackupError> inspect_backup_file(const fs::path& path,
                                                                         MigrationNames known,
                                                                         const Seams& seams) {
    // A check that could not run and a check that found damage give the same refusal.
    auto healthy = quick_check(path, seams, OpenMode::untrusted);
    if (!healthy || !*healthy) return std::unexpected(source_unreadable("not a readable SQLite database"));

    std::vector<std::string> names;
    {
        auto db = open_database(path, OpenMode::untrusted, seams);
        if (!db) return std::unexpected(source_unreadable(db.error().message));
        // Declared after `db`, so it is destroyed before the connection it watches is closed.
        RunLimit limit(db->get(), seams.limits.untrusted_read_steps, seams.limits.untrusted_check_time);
        // A read stopped by the limit surfaces as an ordinary SQLite failure, so the limit is
        // asked first; otherwise the caller would get SQLite's error instead of the real reason.
        auto read_failure = [&](const SqliteFailure& failure) {
            if (limit.reached()) return BackupError(source_unreadable("reading the database took too long"));
            return from_failure(failure);
        };
        // Has to precede the SELECT below: if `_migrations` were a view, reading it would run SQL
        // taken from the file.
        auto ours = holds_only_our_objects(db->get(), path, seams);
        if (!ours) return std::unexpected(read_failure(ours.error()));
        if (!*ours) return std::unexpected(BackupError(SchemaMismatch{}));
        auto statement = prepare(db->get(), "SELECT name FROM _migrations ORDER BY name", path, seams);
        // Any failure to prepare is taken as a foreign schema, the plain case being a missing
        // table or `name` column.
        if (!statement) return std::unexpected(BackupError(SchemaMismatch{}));
        for (;;) {
            auto rc = step(statement->get(), db->get(), path, seams);
            if (!rc) return std::unexpected(read_failure(rc.error()));
            if (*rc == SQLITE_DONE) break;
            // The type is asked before the text is fetched, since a conversion by
            // sqlite3_column_text would make the answer meaningless. This also rules out NULL, for
            // which the text pointer would be null.
            if (sqlite3_column_type(statement->get(), 0) != SQLITE_TEXT) {
                return std::unexpected(unknown_error("a migration name is not text"));
            }
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement->get(), 0));
            // The explicit length keeps embedded zero bytes, so a name cannot pass as a known one
            // by being cut short.
            std::string name(text, static_cast<std::size_t>(sqlite3_column_bytes(statement->get(), 0)));
            if (!text::is_valid_utf8(name))
                return std::unexpected(unknown_error("a migration name is not valid UTF-8"));
            names.push_back(std::move(name));
        }
    }
    // A migrations table without rows is refused like a foreign schema, so a successful result is
    // never empty.
    if (names.empty()) return std::unexpected(BackupError(SchemaMismatch{}));
    auto unknown = unknown_migration_names(names, known);
    // Only unknown names refuse the file; known names that are absent do not, so an older backup
    // passes. With known a, b, c, a file holding a, b is accepted, while one holding a, d, e is
    // refused with "d,e" and "c" as this build's version.
    if (unknown.empty()) return names;
    std::string joined;
    for (const auto& name : unknown) {
        if (!joined.empty()) joined += ',';
        joined += name;
    }
    // back() on an empty span is undefined, hence the test before it.
    return std::unexpected(BackupError(
        NewerBackupRefused{std::move(joined), known.empty() ? std::string() : std::string(known.back())}));
}

// Only a failure to locate the database is returned as an error. A source that cannot be resolved
// or read gives a report starting with false.
std::expected<BackupInspection, BackupError> inspect_backup(const std::vector<fs::path>& candidates,
                                                            std::string_view source, std::string_view db_name,
                                                            bool allow_external, MigrationNames known,
                                                            const Seams& seams) {
    auto location = locate_database(candidates, db_name, seams);
    if (!location) return std::unexpected(location.error());
    auto path = validate_restore_source(location->folder, source, allow_external, seams);
    if (!path) return BackupInspection{false, {}};
    auto names = inspect_backup_file(*path, known, seams);
    if (names) return BackupInspection{true, std::move(*names)};
    // The file was readable but cannot be restored by this build. It is reported as true with no
    // names, which a restorable file never produces.
    if (names.error().as<NewerBackupRefused>() || names.error().as<SchemaMismatch>())
        return BackupInspection{true, {}};
    return BackupInspection{false, {}};
}

// Follows the same steps as inspect_backup but keeps each error, so the caller learns why a source
// is refused. The names themselves are dropped.
std::expected<void, BackupError> verify_restore_source(const std::vector<fs::path>& candidates,
                                                       std::string_view source, std::string_view db_name,
                                                       bool allow_external, MigrationNames known,
                                                       const Seams& seams) {
    auto location = locate_database(candidates, db_name, seams);
    if (!location) return std::unexpected(location.error());
    auto path = validate_restore_source(location->folder, source, allow_external, seams);
    if (!path) return std::unexpected(path.error());
    auto names = inspect_backup_file(*path, known, seams);
    if (!names) return std::unexpected(names.error());
    return {};
}

std::expected<IntegrityReport, BackupError> check_database_integrity(const std::vector<fs::path>& candidates,
                                                                     std::string_view db_name,
                                                                     std::string_view mode,
                                                                     const Seams& seams) {
    auto location = locate_database(candidates, db_name, seams);
    if (!location) return std::unexpected(location.error());
    // Only a database that is not there yet is sound without a check; any other doubt is an error.
    if (auto info = seams.files.stat(location->path); !info) {
        if (info.error() == std::errc::no_such_file_or_directory) return IntegrityReport{true, {}};
        return std::unexpected(backup_error_from_io(info.error()));
    }
    auto db = open_database(location->path, OpenMode::read_write, seams);
    if (!db) return std::unexpected(from_failure(db.error()));
    // Any mode other than "full" gets the quick check, which skips comparing index contents with
    // their tables.
    const char* sql = mode == "full" ? "PRAGMA integrity_check" : "PRAGMA quick_check";
    auto statement = prepare(db->get(), sql, location->path, seams);
    if (!statement) return std::unexpected(from_failure(statement.error()));
    IntegrityReport report;
    // Counts every row, "ok" included, to tell a clean answer from no answer at all.
    std::size_t rows = 0;
    for (;;) {
        auto rc = step(statement->get(), db->get(), location->path, seams);
        if (!rc) return std::unexpected(from_failure(rc.error()));
        if (*rc == SQLITE_DONE) break;
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement->get(), 0));
        if (text == nullptr) return std::unexpected(unknown_error("an integrity check row is not text"));
        std::string row(text);
        if (row != "ok") report.errors.push_back(valid_utf8(row));
        ++rows;
    }
    // Without this, a check that returned no rows would leave the error list empty and be reported
    // as sound. A single "ok" row gives one row and no errors, so the report is ok; two problem
    // rows give two errors and a failed report.
    if (rows == 0) return std::unexpected(unknown_error("the integrity check gave no answer"));
    report.ok = report.errors.empty();
    return report;
}

}  // namespace kestrow::backup
