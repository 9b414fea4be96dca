/*
 * Clears leftovers out of the downloads and versions folders and removes version folders that are
 * no longer needed. Candidates are picked by name and by their own type, links not followed, so
 * entries with other names stay. Removal goes on after a failure and collects a text for each one.
 * UpdateLock, an flock on the downloads folder, keeps tidying apart from an install; the start-up
 * path takes it itself, while the other removal functions take no lock. A version is renamed to a
 * scratch name before removal, which lets remove_unfinished_updates finish the work later.
 */
#include "updater/housekeeping.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <utility>

#include "platform/known_folders.h"
#include "updater/install.h"
#include "updater/manifest.h"
#include "updater/scratch_names.h"

namespace kestrow::updater {

namespace fs = std::filesystem;

namespace {

std::string removal_failure(const fs::path& path, const std::error_code& ec) {
    return fmt::format("could not remove {}: {}", path.string(), ec.message());
}

// The entries are listed first: removing while a directory is walked may skip some.
std::vector<fs::directory_entry> entries_of(const fs::path& folder) {
    std::vector<fs::directory_entry> entries;
    std::error_code ec;
    // A missing or unreadable folder gives an empty list rather than an error, so callers need not
    // check that it exists.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        entries.push_back(*it);
    }
    return entries;
}

// Links are never followed: only what lies in the folder itself is judged.
fs::file_type own_type(const fs::directory_entry& entry) {
    std::error_code ec;
    return entry.symlink_status(ec).type();
}

void remove_into(const fs::path& path, bool whole_tree, std::vector<std::string>& failures) {
    std::error_code ec;
    if (whole_tree) {
        fs::remove_all(path, ec);
    } else {
        fs::remove(path, ec);
    }
    if (ec) failures.push_back(removal_failure(path, ec));
}

bool is_scratch_to_remove(const fs::path& versions_folder, const fs::directory_entry& entry) {
    auto scratch = read_scratch_name(entry.path().filename().string());
    if (!scratch) return false;
    fs::file_type type = own_type(entry);
    // Name and type must agree: a plain file that carries an unpacking name stays.
    switch (scratch->kind) {
        case ScratchKind::link:
            return type == fs::file_type::symlink;
        case ScratchKind::unpacking:
        case ScratchKind::removed:
            return type == fs::file_type::directory;
        case ScratchKind::replaced: {
            // Without its successor in place, the moved-aside folder is the only copy of its version.
            std::error_code ec;
            return type == fs::file_type::directory &&
                   fs::symlink_status(versions_folder / scratch->version, ec).type() ==
                       fs::file_type::directory;
        }
    }
    return false;
}

}  // namespace

bool lies_in(const fs::path& file, const fs::path& folder) {
    std::error_code ec;
    // The file may be missing, as weakly_canonical resolves what exists, but the folder must exist
    // or the answer is false.
    fs::path real_file = fs::weakly_canonical(file, ec);
    if (ec) return false;
    fs::path real_folder = fs::canonical(folder, ec);
    if (ec) return false;
    // Whole path parts are compared, not characters: /v/1.20/app does not lie in /v/1.2, because
    // 1.20 and 1.2 differ as parts. The folder counts as lying in itself.
    auto [in_folder, in_file] =
        std::mismatch(real_folder.begin(), real_folder.end(), real_file.begin(), real_file.end());
    return in_folder == real_folder.end();
}

std::expected<UpdateLock, std::string> UpdateLock::take(const fs::path& data_folder, Wait wait) {
    fs::path folder = downloads_folder_in(data_folder);
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return std::unexpected(fmt::format("could not create {}: {}", folder.string(), ec.message()));
    // The lock belongs to this open descriptor: closing it releases the lock, and close-on-exec
    // keeps a program started in place of this one from inheriting it. A second take in the same
    // process conflicts too, so waiting while already holding the lock would never end.
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return std::unexpected(fmt::format("could not open {}: {}", folder.string(), std::strerror(errno)));
    int how = LOCK_EX | (wait == Wait::not_at_all ? LOCK_NB : 0);
    int r = 0;
    do {
        r = ::flock(fd, how);
    } while (r != 0 && errno == EINTR);
    if (r != 0) {
        // The text is built before close, which may change errno.
        std::string why = errno == EWOULDBLOCK ? "another update is under way" : std::strerror(errno);
        ::close(fd);
        return std::unexpected(fmt::format("could not lock {}: {}", folder.string(), why));
    }
    return UpdateLock(fd);
}

// The source is left with -1, so just one object closes the descriptor and releases the lock.
UpdateLock::UpdateLock(UpdateLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

UpdateLock::~UpdateLock() {
    if (fd_ >= 0) ::close(fd_);
}

std::vector<std::string> remove_unfinished_updates(const fs::path& data_folder) {
    std::vector<std::string> failures;
    for (const auto& entry : entries_of(downloads_folder_in(data_folder))) {
        if (own_type(entry) == fs::file_type::regular &&
            is_package_file_name(entry.path().filename().string())) {
            remove_into(entry.path(), false, failures);
        }
    }
    fs::path versions = versions_folder_in(data_folder);
    for (const auto& entry : entries_of(versions)) {
        if (is_scratch_to_remove(versions, entry)) {
            // A link goes through plain remove, which deletes the link and not its target.
            remove_into(entry.path(), own_type(entry) == fs::file_type::directory, failures);
        }
    }
    return failures;
}

std::vector<std::string> remove_superseded_versions(const fs::path& versions_folder,
                                                    const KeptVersions& kept) {
    std::error_code ec;
    // Without a current link this is empty and matches no entry.
    std::string current = fs::read_symlink(versions_folder / kCurrentLink, ec).filename().string();
    std::vector<std::string> failures;
    for (const auto& entry : entries_of(versions_folder)) {
        std::string name = entry.path().filename().string();
        if (own_type(entry) != fs::file_type::directory || !parse_version(name)) continue;
        if (name == kept.installed || name == kept.running_version || name == current) continue;
        // Covers a running program whose folder name differs from the running version's text.
        if (!kept.running_program.empty() && lies_in(kept.running_program, entry.path())) continue;
        // Moved aside first, so a removal that stops midway leaves no damaged version under its own
        // name; the next start's tidying finishes it.
        fs::path aside = versions_folder / scratch_name(ScratchKind::removed, name);
        fs::rename(entry.path(), aside, ec);
        if (ec) {
            failures.push_back(removal_failure(entry.path(), ec));
            continue;
        }
        remove_into(aside, true, failures);
    }
    return failures;
}

void tidy_unfinished_updates_at_start() {
    auto data_folder = platform::application_data_folder();
    if (!data_folder) return;
    std::error_code ec;
    // Taking the lock creates the downloads folder, so returning first leaves a data folder
    // without updates untouched.
    if (!fs::exists(downloads_folder_in(*data_folder), ec) &&
        !fs::exists(versions_folder_in(*data_folder), ec))
        return;
    // A start does not wait for an install in progress; tidying is then left for a later start.
    auto lock = UpdateLock::take(*data_folder, UpdateLock::Wait::not_at_all);
    if (!lock) {
        std::fprintf(stderr, "unfinished updates were not tidied: %s\n", lock.error().c_str());
        return;
    }
    for (const std::string& failure : remove_unfinished_updates(*data_folder)) {
        std::fprintf(stderr, "unfinished updates were not all tidied: %s\n", failure.c_str());
    }
}

}  // namespace kestrow::updater
