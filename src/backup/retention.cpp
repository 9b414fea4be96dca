/*
 * Lists, sweeps and purges what lies in the backups folder beside a named database. The three
 * operations share one path: locate the database, ensure its folder exists, and read all entries
 * into a vector before any file is removed. Listing and sweeping then parse each name and rank the
 * copies by the same ordering rules, while a purge takes every entry whatever its name. A sweep
 * checks its arguments, and a purge consumes its confirmation token, before the folder is read.
 */
#include "backup/retention.h"

#include <algorithm>
#include <numeric>

#include "backup/confirmation.h"
#include "backup/copies.h"
#include "backup/location.h"

namespace kestrow::backup {

namespace {

// The name has passed through valid_utf8 and serves matching and replies; file operations use the
// path, which is kept as the iterator gave it.
struct FolderEntry {
    std::string name;
    fs::path path;
};

std::expected<std::vector<FolderEntry>, BackupError> read_folder(const fs::path& folder) {
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error) return std::unexpected(backup_error_from_io(error));
    std::vector<FolderEntry> entries;
    for (fs::directory_iterator end; it != end; it.increment(error)) {
        if (error) return std::unexpected(backup_error_from_io(error));
        entries.push_back({valid_utf8(it->path().filename().native()), it->path()});
    }
    // A failed increment turns the iterator into the end iterator and so ends the loop. Without
    // this check a partly read folder would be returned as a complete one.
    if (error) return std::unexpected(backup_error_from_io(error));
    return entries;
}

// Checks the shape only, four, two and two digits joined by hyphens, so "2025-99-99" passes as
// well.
bool looks_like_date(std::string_view s) {
    auto digits = [&](std::size_t from, std::size_t count) {
        for (std::size_t i = from; i < from + count; ++i) {
            if (s[i] < '0' || s[i] > '9') return false;
        }
        return true;
    };
    // The length test must stay first: it short-circuits the rest, which index up to s[9] without
    // a bounds check.
    return s.size() == 10 && digits(0, 4) && s[4] == '-' && digits(5, 2) && s[7] == '-' && digits(8, 2);
}

struct Candidate {
    std::string name;
    fs::path path;
};

}  // namespace

OrderItem order_item(const ParsedBackupName& parsed, std::int64_t write_time_ns) {
    OrderItem item{parsed.created_at, false, write_time_ns};
    // Write time breaks ties for this kind even when no date is found below; the key is then the
    // whole created_at text.
    if (parsed.kind == "pre-update") {
        item.by_write_time = true;
        std::string_view text = parsed.created_at;
        // The date must be the last ten characters with a hyphen before them, hence at least
        // eleven: "1.4.0-2025-03-09" gives the key "2025-03-09". Keeping the version in the key
        // would rank copies by version text instead of by day.
        if (text.size() >= 11 && text[text.size() - 11] == '-' &&
            looks_like_date(text.substr(text.size() - 10))) {
            item.key = std::string(text.substr(text.size() - 10));
        }
    }
    return item;
}

std::vector<std::size_t> newest_first(const std::vector<OrderItem>& items) {
    std::vector<std::size_t> order(items.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return items[a].key > items[b].key; });
    // Each pass handles one run of equal keys, which the sort above has made adjacent; run and end
    // are positions in order, not item indices.
    for (std::size_t run = 0; run < order.size();) {
        std::size_t end = run;
        while (end < order.size() && items[order[end]].key == items[order[run]].key) ++end;
        // slots holds the positions that timed items occupy in the run, and timed holds the item
        // indices found there, so both have the same length.
        std::vector<std::size_t> slots, timed;
        for (std::size_t i = run; i < end; ++i) {
            if (items[order[i]].by_write_time) {
                slots.push_back(i);
                timed.push_back(order[i]);
            }
        }
        std::stable_sort(timed.begin(), timed.end(), [&](std::size_t a, std::size_t b) {
            return items[a].write_time_ns > items[b].write_time_ns;
        });
        // Timed items are put back only into slots that timed items held, so the others do not
        // move. With A untimed, B written at 5 and C at 9, the run A, B, C becomes A, C, B.
        for (std::size_t i = 0; i < slots.size(); ++i) order[slots[i]] = timed[i];
        run = end;
    }
    return order;
}

std::expected<void, BackupError> check_sweep_arguments(std::string_view backup_type,
                                                       std::uint64_t keep_count) {
    // The smallest accepted count depends on the kind, and a count equal to it passes: "auto"
    // refuses 6 and accepts 7.
    std::uint64_t floor = 0;
    if (backup_type == "manual") {
        return std::unexpected(
            source_unreadable("backup_type \"manual\" has no legitimate retention-sweep caller"));
    } else if (backup_type == "auto") {
        floor = 7;
    } else if (backup_type == "pre-update" || backup_type == "pre-migrate") {
        floor = 3;
    } else if (backup_type == "pre-restore") {
        floor = 10;
    } else {
        return std::unexpected(
            source_unreadable("unrecognized backup_type \"" + std::string(backup_type) + "\""));
    }
    if (keep_count < floor) {
        return std::unexpected(source_unreadable("keep_count " + std::to_string(keep_count) +
                                                 " is below the retention floor for backup_type \"" +
                                                 std::string(backup_type) + "\""));
    }
    return {};
}

namespace {

// The entries of the backups folder beside the named database, the folder created when missing.
std::expected<std::vector<FolderEntry>, BackupError> backups_folder_entries(
    const std::vector<fs::path>& candidates, std::string_view db_name, const Seams& seams) {
    auto location = locate_database(candidates, db_name, seams);
    if (!location) return std::unexpected(location.error());
    auto folder = ensure_backups_dir(location->folder, seams);
    if (!folder) return std::unexpected(folder.error());
    return read_folder(*folder);
}

}  // namespace

std::expected<std::vector<BackupInfo>, BackupError> list_backups(const std::vector<fs::path>& candidates,
                                                                 std::string_view db_name,
                                                                 const Seams& seams) {
    auto entries = backups_folder_entries(candidates, db_name, seams);
    if (!entries) return std::unexpected(entries.error());

    std::vector<BackupInfo> found;
    std::vector<OrderItem> keys;
    for (const auto& entry : *entries) {
        auto parsed = parse_managed_backup_name(entry.name);
        if (!parsed) continue;
        // A copy whose metadata cannot be read is still listed, with size 0 and write time 0.
        auto info = seams.files.stat(entry.path);
        found.push_back({display_text(entry.path), parsed->kind, parsed->created_at, info ? info->size : 0});
        // Pushed in step with found, so an index from newest_first refers to the same copy in both
        // vectors.
        keys.push_back(order_item(*parsed, info ? info->mtime_ns : 0));
    }
    std::vector<BackupInfo> ordered;
    // Moving out of found is fine because newest_first returns each index exactly once.
    for (std::size_t i : newest_first(keys)) ordered.push_back(std::move(found[i]));
    return ordered;
}

std::expected<DeletedBackups, BackupError> cleanup_old_backups(const std::vector<fs::path>& candidates,
                                                               std::string_view backup_type,
                                                               std::uint64_t keep_count,
                                                               std::string_view db_name, const Seams& seams) {
    if (auto valid = check_sweep_arguments(backup_type, keep_count); !valid)
        return std::unexpected(valid.error());
    auto entries = backups_folder_entries(candidates, db_name, seams);
    if (!entries) return std::unexpected(entries.error());

    DeletedBackups result;
    std::vector<Candidate> candidates_of_kind;
    std::vector<OrderItem> keys;
    for (const auto& entry : *entries) {
        // Temporary files go whatever kind was asked for. A failed removal neither stops the sweep
        // nor is reported; the reply names only what was removed.
        if (entry.name.size() >= 4 && entry.name.ends_with(".tmp")) {
            if (!seams.files.remove(entry.path)) result.deleted.push_back(entry.name);
            continue;
        }
        // Removed with the copies but not reported: the reply names the copies themselves.
        if (is_unfinished_copy_journal(entry.name)) {
            remove_if_present(entry.path, seams);
            continue;
        }
        auto parsed = parse_managed_backup_name(entry.name);
        if (!parsed || parsed->kind != backup_type) continue;
        auto info = seams.files.stat(entry.path);
        candidates_of_kind.push_back({entry.name, entry.path});
        // Added only together with a candidate, so ranks map back to the right file; copies of
        // other kinds never use up a place in keep_count.
        keys.push_back(order_item(*parsed, info ? info->mtime_ns : 0));
    }
    auto order = newest_first(keys);
    for (std::size_t rank = 0; rank < order.size(); ++rank) {
        // Rank 0 is the newest. With keep_count 3 and five copies, ranks 3 and 4 are removed; with
        // three or fewer, nothing is.
        if (rank < keep_count) continue;
        const Candidate& candidate = candidates_of_kind[order[rank]];
        if (!seams.files.remove(candidate.path)) result.deleted.push_back(candidate.name);
    }
    return result;
}

std::expected<DeletedBackups, BackupError> purge_all_backups(ConfirmationState& confirmations,
                                                             std::string_view token,
                                                             const std::vector<fs::path>& candidates,
                                                             std::string_view db_name, const Seams& seams) {
    // Comes first so that a refused token ends the call before the folder is located, created or
    // read.
    if (auto consumed = consume_confirmation(confirmations, "purge_all_backups", token); !consumed) {
        return std::unexpected(consumed.error());
    }
    auto entries = backups_folder_entries(candidates, db_name, seams);
    if (!entries) return std::unexpected(entries.error());
    DeletedBackups result;
    for (const auto& entry : *entries) {
        // Unlike the sweep, the purge stops at the first failure and returns that error; entries
        // already removed stay gone.
        if (auto error = seams.files.remove(entry.path)) return std::unexpected(backup_error_from_io(error));
        result.deleted.push_back(entry.name);
    }
    return result;
}

}  // namespace kestrow::backup
