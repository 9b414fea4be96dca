#include "backup/restore.h"

#include <nlohmann/json.hpp>

#include "backup/confirmation.h"
#include "backup/copies.h"
#include "backup/location.h"
#include "backup/markers.h"
#include "backup/names.h"
#include "backup/sqlite_file.h"
#include "platform/text.h"

namespace kestrow::backup {

namespace {

constexpr std::string_view kSideSuffixes[] = {"-wal", "-shm"};

fs::path copy_path_of(const fs::path& live) { return with_suffix(live, ".restore-tmp"); }
fs::path aside_path_of(const fs::path& live) { return with_suffix(live, ".damaged"); }
fs::path marker_path_in(const fs::path& folder) { return folder / std::string(kRestoringMarkerName); }

void remove_marker(const fs::path& folder, const Seams& seams) {
    if (!seams.files.remove(marker_path_in(folder))) seams.files.sync_folder(folder);
}

// The live file's "-wal" and "-shm" go only once a checkpoint wrote every frame back and the log is
// empty: committed transactions may live in the log alone.
std::expected<void, BackupError> clear_side_files(const fs::path& live, const Seams& seams) {
    fs::path wal = with_suffix(live, "-wal");
    if (entry_exists(wal, seams)) {
        auto incomplete = [] {
            return std::unexpected(
                unknown_error("the live database's write-ahead log could not be checkpointed completely"));
        };
        auto result = checkpoint_truncate(live, seams);
        if (!result) return std::unexpected(result.error());
        if (result->busy != 0 || result->log != result->checkpointed) return incomplete();
        auto info = seams.files.stat(wal);
        if (info ? info->size != 0 : !is_absence(info.error())) return incomplete();
    }
    for (std::string_view suffix : kSideSuffixes) {
        if (auto error = remove_if_present(with_suffix(live, suffix), seams)) {
            return std::unexpected(backup_error_from_io(error));
        }
    }
    return {};
}

std::error_code remove_with_retry(const fs::path& path, const Seams& seams) {
    std::error_code error = seams.files.remove(path);
    for (int attempt = 0; error && attempt < seams.limits.rename_retries; ++attempt) {
        seams.sleep(seams.limits.retry_pause);
        error = seams.files.remove(path);
    }
    return error;
}

struct MoveFailure {
    BackupError error;
    // Everything that had moved is back in its place.
    bool undone = true;
};

// Moves the live file and its side files to their ".damaged" names as one set, replacing an earlier
// set. On failure, whatever had moved is moved back.
std::expected<bool, MoveFailure> move_aside(const fs::path& live, const fs::path& folder,
                                            const Seams& seams) {
    fs::path aside = aside_path_of(live);
    std::vector<std::pair<fs::path, fs::path>> moved;
    auto undo = [&](std::error_code error) {
        bool undone = true;
        for (auto it = moved.rbegin(); it != moved.rend(); ++it) {
            if (rename_with_retry(it->second, it->first, seams)) undone = false;
        }
        return std::unexpected(MoveFailure{backup_error_from_io(error), undone});
    };
    bool database_exists = entry_exists(live, seams);
    if (database_exists) {
        if (auto error = rename_with_retry(live, aside, seams))
            return std::unexpected(MoveFailure{backup_error_from_io(error)});
        moved.emplace_back(live, aside);
    }
    for (std::string_view suffix : kSideSuffixes) {
        fs::path from = with_suffix(live, suffix), to = with_suffix(aside, suffix);
        if (entry_exists(from, seams)) {
            if (auto error = seams.files.rename(from, to)) return undo(error);
            moved.emplace_back(from, to);
        } else if (database_exists) {
            // A side file of the earlier set would be read as belonging to the file just moved there.
            if (auto error = remove_if_present(to, seams)) return undo(error);
        }
    }
    if (auto error = seams.files.sync_folder(folder)) return undo(error);
    return database_exists;
}

// Puts the ".damaged" set back in the live file's place, over a failed copy there.
bool move_back(const fs::path& live, const fs::path& folder, const Seams& seams) {
    fs::path aside = aside_path_of(live);
    for (std::string_view suffix : kSideSuffixes) {
        if (remove_if_present(with_suffix(live, suffix), seams)) return false;
    }
    if (rename_with_retry(aside, live, seams)) return false;
    for (std::string_view suffix : kSideSuffixes) {
        fs::path from = with_suffix(aside, suffix);
        if (entry_exists(from, seams) && seams.files.rename(from, with_suffix(live, suffix))) return false;
    }
    return !seams.files.sync_folder(folder);
}

// From a verified copy beside the live file to the restored live file. The live file is removed only
// when a safety copy holds its content; otherwise it is kept aside.
std::expected<void, RestoreFailure> put_copy_in_place(const RestoreRequest& request, const fs::path& copy,
                                                      const std::string& safety, bool live_removable,
                                                      const Seams& seams) {
    const bool settled = request.live_settled;
    // The live file is as it was. A settled run tidies up; otherwise the verified copy and the
    // marker stay for the next start to finish with.
    auto abandon = [&](BackupError error) {
        if (settled) {
            discard_copy(copy, seams);
            remove_marker(request.folder, seams);
        }
        return std::unexpected(RestoreFailure{safety, std::move(error), LiveChange::none, settled});
    };
    LiveChange change = LiveChange::none;
    if (request.live_is_ours && entry_exists(request.live, seams)) {
        for (std::string_view suffix : kSideSuffixes) {
            if (auto error = remove_if_present(with_suffix(request.live, suffix), seams)) {
                return std::unexpected(
                    RestoreFailure{safety, backup_error_from_io(error), LiveChange::removed, settled});
            }
        }
        if (auto error = remove_with_retry(request.live, seams)) {
            return std::unexpected(
                RestoreFailure{safety, backup_error_from_io(error), LiveChange::removed, settled});
        }
        change = LiveChange::removed;
    } else if (live_removable && entry_exists(request.live, seams)) {
        if (auto cleared = clear_side_files(request.live, seams); !cleared) return abandon(cleared.error());
        if (auto error = remove_with_retry(request.live, seams)) return abandon(backup_error_from_io(error));
        change = LiveChange::removed;
    } else {
        auto moved = move_aside(request.live, request.folder, seams);
        if (!moved) {
            if (moved.error().undone) return abandon(moved.error().error);
            return std::unexpected(
                RestoreFailure{safety, moved.error().error, LiveChange::moved_aside, settled});
        }
        if (*moved) change = LiveChange::moved_aside;
    }

    if (auto error = rename_with_retry(copy, request.live, seams)) {
        return std::unexpected(RestoreFailure{safety, backup_error_from_io(error), change, settled});
    }
    if (change == LiveChange::none) change = LiveChange::created;
    auto failed = [&](BackupError error) {
        return std::unexpected(RestoreFailure{safety, std::move(error), change, settled});
    };
    if (auto error = seams.files.sync_folder(request.folder)) return failed(backup_error_from_io(error));
    auto healthy = quick_check(request.live, seams);
    if (!healthy || !*healthy) {
        return failed(VerificationFailed{display_text(request.source), "post-restore verify failed"});
    }
    // The check connection may have left the copy's own log files under its old name.
    discard_copy(copy, seams);
    remove_marker(request.folder, seams);
    return {};
}

enum class CopyState { absent, finished, unfinished };

// Whether the copy beside the live file is one that passed its check: SQLite committed it (no
// journal is left), it is sound and it carries migration rows. An empty or half-written copy is
// unfinished; a check that cannot run is an error, so a sound copy is never thrown away on doubt.
std::expected<CopyState, BackupError> finished_copy(const fs::path& copy, const Seams& seams) {
    auto doubt = [&] {
        return std::unexpected(unknown_error("cannot read the metadata of " + display_text(copy)));
    };
    Presence presence = probe(copy, seams);
    if (presence == Presence::unknown) return doubt();
    if (presence == Presence::absent) return CopyState::absent;
    Presence journal = probe(with_suffix(copy, "-journal"), seams);
    if (journal == Presence::unknown) return doubt();
    if (journal == Presence::present) return CopyState::unfinished;
    auto healthy = quick_check(copy, seams, OpenMode::read_only);
    if (!healthy) return std::unexpected(healthy.error());
    if (!*healthy) return CopyState::unfinished;
    // A copy that never got its pages holds no `_migrations` rows; every restore source has some.
    auto db = open_database(copy, OpenMode::read_only, seams);
    if (!db) return std::unexpected(backup_error_from_sqlite(db.error().code, db.error().message.c_str()));
    auto statement = prepare(db->get(), "SELECT count(*) FROM _migrations", copy, seams);
    if (!statement) {
        bool no_table = (statement.error().code & 0xff) == SQLITE_ERROR &&
                        statement.error().message.starts_with("no such table");
        if (no_table) return CopyState::unfinished;
        return std::unexpected(
            backup_error_from_sqlite(statement.error().code, statement.error().message.c_str()));
    }
    auto rc = step(statement->get(), db->get(), copy, seams);
    if (!rc) return std::unexpected(backup_error_from_sqlite(rc.error().code, rc.error().message.c_str()));
    if (*rc != SQLITE_ROW) return std::unexpected(unknown_error("count returned no rows"));
    return sqlite3_column_int64(statement->get(), 0) > 0 ? CopyState::finished : CopyState::unfinished;
}

}  // namespace

std::expected<void, BackupError> write_marker_atomic(const fs::path& path, std::string_view bytes,
                                                     const Seams& seams) {
    fs::path temporary = with_suffix(path, ".tmp");
    // A stale temporary file or a link planted there goes first; the new one is made exclusively.
    seams.files.remove(temporary);
    auto abandon = [&](std::error_code error) {
        seams.files.remove(temporary);
        return std::unexpected(backup_error_from_io(error));
    };
    if (auto error = seams.files.write(temporary, bytes, {.exclusive = true, .durable = true}))
        return abandon(error);
    if (auto error = seams.files.rename(temporary, path)) return abandon(error);
    if (auto error = seams.files.sync_folder(path.parent_path()))
        return std::unexpected(backup_error_from_io(error));
    return {};
}

std::string restoring_marker_text(std::string_view safety_backup, std::string_view target,
                                  std::uint64_t created_at) {
    auto quoted = [](std::string_view text) {
        return nlohmann::json(std::string(text))
            .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    };
    return "{\"marker_version\":1,\"safety_backup\":" + quoted(safety_backup) +
           ",\"target\":" + quoted(target) + ",\"created_at\":" + std::to_string(created_at) + "}";
}

std::expected<std::string, RestoreFailure> restore_database_file(const RestoreRequest& request,
                                                                 const Seams& seams) {
    auto backups = ensure_backups_dir(request.folder, seams);
    if (!backups)
        return std::unexpected(RestoreFailure{"", backups.error(), LiveChange::none, request.live_settled});

    bool live_healthy = false;
    if (entry_exists(request.live, seams)) {
        auto healthy = quick_check(request.live, seams, OpenMode::read_only);
        live_healthy = healthy && *healthy;
    }
    std::string safety;
    if (live_healthy) {
        std::string name = safety_copy_name(seams.now());
        if (auto written = write_backup_copy(request.live, *backups, name, seams); !written) {
            return std::unexpected(
                RestoreFailure{"", written.error(), LiveChange::none, request.live_settled});
        }
        safety = name;
    }
    std::uint64_t created_at = unix_seconds(seams.now());
    std::string named = safety.empty() ? request.fallback_safety : safety;

    fs::path marker = marker_path_in(request.folder);
    if (auto written =
            write_marker_atomic(marker, restoring_marker_text(named, request.db_name, created_at), seams);
        !written) {
        return std::unexpected(
            RestoreFailure{safety, written.error(), LiveChange::none, request.live_settled});
    }

    fs::path copy = copy_path_of(request.live);
    // The copy is unfinished or unsound: it goes, and a settled live file needs no marker.
    auto abandon = [&](BackupError error) {
        discard_copy(copy, seams);
        if (request.live_settled) remove_marker(request.folder, seams);
        return std::unexpected(
            RestoreFailure{safety, std::move(error), LiveChange::none, request.live_settled});
    };
    discard_copy(copy, seams);
    if (auto copied = copy_database_online(request.source, copy, seams, {.source = OpenMode::untrusted});
        !copied)
        return abandon(copied.error());
    auto healthy = quick_check(copy, seams, OpenMode::read_write_create, true);
    if (!healthy || !*healthy) {
        return abandon(VerificationFailed{display_text(request.source), "restored copy failed verification"});
    }
    RestoreRequest placed = request;
    placed.fallback_safety = named;
    if (auto put = put_copy_in_place(placed, copy, named, live_healthy && !safety.empty(), seams); !put) {
        return std::unexpected(std::move(put.error()));
    }
    return safety;
}

BackupError roll_back_failed_restore(const RestoreFailure& failure, const fs::path& live,
                                     const fs::path& folder, std::string_view db_name, const Seams& seams) {
    auto result = [&](bool rollback_failed) {
        return BackupError(RestoreAttemptFailed{NestedError(failure.error), rollback_failed});
    };
    switch (failure.live_change) {
        case LiveChange::none:
            // The live file was never touched: going back over it could only lose newer writes.
            return result(false);
        case LiveChange::moved_aside: {
            if (!move_back(live, folder, seams)) return result(true);
            discard_copy(copy_path_of(live), seams);
            remove_marker(folder, seams);
            return result(false);
        }
        case LiveChange::created: {
            // There was no live file before; the failed copy goes again. An unsettled run leaves it
            // for the next start, which keeps it when it is sound.
            if (!failure.live_settled) return result(false);
            for (std::string_view suffix : kSideSuffixes) {
                if (remove_if_present(with_suffix(live, suffix), seams)) return result(true);
            }
            if (remove_if_present(live, seams)) return result(true);
            discard_copy(copy_path_of(live), seams);
            remove_marker(folder, seams);
            return result(false);
        }
        case LiveChange::removed: {
            if (failure.safety_name.empty()) return result(true);
            auto backups = ensure_backups_dir(folder, seams);
            if (!backups) return result(true);
            RestoreRequest back{*backups / failure.safety_name,
                                live,
                                folder,
                                std::string(db_name),
                                false,
                                failure.safety_name,
                                true};
            return result(!restore_database_file(back, seams).has_value());
        }
    }
    return result(true);
}

std::expected<PathOutcome, BackupError> restore_backup(ConfirmationState& confirmations,
                                                       std::string_view token,
                                                       const std::vector<fs::path>& candidates,
                                                       std::string_view source, std::string_view db_name,
                                                       bool allow_external, MigrationNames known,
                                                       const Seams& seams) {
    if (auto consumed = consume_confirmation(confirmations, "restore_backup", token); !consumed) {
        return std::unexpected(consumed.error());
    }
    auto location = locate_database(candidates, db_name, seams);
    if (!location) return std::unexpected(location.error());
    auto validated = validate_restore_source(location->folder, source, allow_external, seams);
    if (!validated) return std::unexpected(validated.error());
    if (auto names = inspect_backup_file(*validated, known, seams); !names)
        return std::unexpected(names.error());

    RestoreRequest request{*validated, location->path, location->folder, std::string(db_name)};
    auto restored = restore_database_file(request, seams);
    if (!restored) {
        return std::unexpected(
            roll_back_failed_restore(restored.error(), location->path, location->folder, db_name, seams));
    }
    return PathOutcome{true, display_text(location->path)};
}

std::expected<PathOutcome, BackupError> resume_interrupted_restore(const std::vector<fs::path>& candidates,
                                                                   std::string_view db_name,
                                                                   const Seams& seams) {
    auto location = locate_database(candidates, db_name, seams);
    if (!location) return std::unexpected(location.error());
    const fs::path& live = location->path;
    const fs::path& folder = location->folder;
    PathOutcome done{true, display_text(live)};

    fs::path marker = marker_path_in(folder);
    auto doubt = [](const fs::path& path) {
        return std::unexpected(unknown_error("cannot read the metadata of " + display_text(path)));
    };
    Presence marker_presence = probe(marker, seams);
    if (marker_presence == Presence::absent) return done;
    if (marker_presence == Presence::unknown) return doubt(marker);
    auto text = seams.files.read(marker);
    if (!text) return std::unexpected(backup_error_from_io(text.error()));
    if (!text::is_valid_utf8(*text))
        return std::unexpected(unknown_error("stream did not contain valid UTF-8"));
    auto safety = read_marker_member(*text, "safety_backup");
    if (!safety) return std::unexpected(BackupError(MarkerCorrupted{false}));
    // A safety copy the interrupted run had not finished is of no use, nor is what SQLite left
    // beside it.
    sweep_unfinished_copies(folder / std::string(kBackupsFolderName), seams);

    // Every decision below rests on what is on disk; a doubtful answer changes nothing.
    fs::path copy = copy_path_of(live);
    auto copy_state = finished_copy(copy, seams);
    if (!copy_state) return std::unexpected(copy_state.error());
    Presence live_presence = probe(live, seams);
    if (live_presence == Presence::unknown) return doubt(live);
    bool live_healthy = false;
    if (live_presence == Presence::present) {
        auto healthy = quick_check(live, seams, OpenMode::read_only);
        live_healthy = healthy && *healthy;
    }
    bool safety_present =
        !safety->empty() && validate_restore_source(folder, *safety, false, seams).has_value();

    if (*copy_state == CopyState::finished && (!live_healthy || safety_present)) {
        // The copy passed its check before the interruption: finish the restore with it.
        RestoreRequest request{copy, live, folder, std::string(db_name), false, *safety};
        auto put = put_copy_in_place(request, copy, *safety, live_healthy && safety_present, seams);
        if (put) return done;
        return std::unexpected(roll_back_failed_restore(put.error(), live, folder, db_name, seams));
    }
    if (*copy_state != CopyState::absent) discard_copy(copy, seams);
    if (live_presence == Presence::present && (live_healthy || safety->empty())) {
        // Nothing had been replaced yet, or the restore had completed: the live file is the result.
        remove_marker(folder, seams);
        return done;
    }
    if (safety->empty()) {
        // The restore began without a live file and there is nothing to go back to.
        remove_marker(folder, seams);
        return done;
    }
    auto validated = validate_restore_source(folder, *safety, false, seams);
    if (!validated) return std::unexpected(validated.error());
    RestoreRequest request{*validated, live, folder, std::string(db_name), false, *safety};
    auto restored = restore_database_file(request, seams);
    if (restored) return done;
    return std::unexpected(roll_back_failed_restore(restored.error(), live, folder, db_name, seams));
}

}  // namespace kestrow::backup
