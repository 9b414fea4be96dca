/*
 * Installs a downloaded tar.gz as a version folder and makes it current. install_package unpacks
 * into a staging folder beside the versions, checks entries on the way and the links again at the
 * end, flushes the result to disk, renames it to its version name, and only then moves the current
 * link. Until that last rename, readers of the link still get the former target. Failures come
 * back as texts, and a failure before the folder is moved in removes the staging folder. StepWatch
 * is told of the stages passed, and BeforeSwitch can stop the install just before the link moves.
 */
#include "updater/install.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <deque>
#include <memory>
#include <system_error>
#include <vector>

#include "updater/manifest.h"
#include "updater/scratch_names.h"

namespace kestrow::updater {

namespace fs = std::filesystem;

namespace {

struct ReaderDeleter {
    void operator()(archive* a) const { archive_read_free(a); }
};
struct WriterDeleter {
    void operator()(archive* a) const { archive_write_free(a); }
};

std::string archive_failure(archive* a, std::string_view what) {
    const char* why = archive_error_string(a);
    return fmt::format("the update package could not be installed: {}: {}", what,
                       why ? why : "unknown error");
}

// Entry names may start with "./"; everything else is taken as it stands.
std::string_view without_dot_prefix(std::string_view name) {
    while (name.starts_with("./")) name.remove_prefix(2);
    return name;
}

std::string refusal(std::string_view why) {
    return fmt::format("the update package could not be installed: {}", why);
}

// fsync of a file or folder: what the current link will point at must be on disk before it moves.
std::expected<void, std::string> flush(const fs::path& path, bool folder) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
    if (fd < 0 || ::fsync(fd) != 0) {
        std::string why = std::strerror(errno);
        if (fd >= 0) ::close(fd);
        return std::unexpected(fmt::format("the update could not be flushed: {}: {}", path.string(), why));
    }
    ::close(fd);
    return {};
}

std::expected<void, std::string> flush_tree(const fs::path& root) {
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        auto type = it->symlink_status(ec).type();
        // Links are skipped: opening one would reach its target, and the link itself is stored
        // with the folder that holds it.
        if (type == fs::file_type::regular || type == fs::file_type::directory) {
            if (auto done = flush(it->path(), type == fs::file_type::directory); !done) return done;
        }
    }
    if (ec) return std::unexpected(fmt::format("the update could not be flushed: {}", ec.message()));
    // The walk does not yield the root itself, so its own entries are flushed here.
    return flush(root, true);
}

// Follows `relative` from `root` as the kernel would, links included, and says whether every step
// stays at or below `root`. Names that do not exist are taken as they read.
bool stays_inside(const fs::path& root, const fs::path& relative) {
    std::vector<std::string> at;
    std::deque<std::string> todo;
    for (const auto& part : relative) todo.push_back(part.string());
    int hops = 0;
    while (!todo.empty()) {
        std::string part = std::move(todo.front());
        todo.pop_front();
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (at.empty()) return false;
            at.pop_back();
            continue;
        }
        fs::path here = root;
        for (const std::string& name : at) here /= name;
        here /= part;
        std::error_code ec;
        if (fs::symlink_status(here, ec).type() != fs::file_type::symlink) {
            at.push_back(std::move(part));
            continue;
        }
        fs::path target = fs::read_symlink(here, ec);
        // A loop, or a chain no real package needs, counts as leaving.
        if (ec || target.is_absolute() || ++hops > 40) return false;
        std::vector<std::string> parts;
        for (const auto& p : target) parts.push_back(p.string());
        // The link's own name was not pushed, so its target is read from the folder holding it,
        // and before whatever followed the link in the path.
        todo.insert(todo.begin(), parts.begin(), parts.end());
    }
    return true;
}

// Needed besides is_safe_link, which reads each link alone and as text. With p/q linking to .. and
// r linking to p/q/.., both pass there, as r counts 1, 2, 1; followed for real, p/q is the root
// and the next .. leaves it.
std::expected<void, std::string> check_links(const fs::path& root) {
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->symlink_status(ec).type() != fs::file_type::symlink) continue;
        fs::path relative = it->path().lexically_relative(root);
        if (!stays_inside(root, relative)) {
            return std::unexpected(
                refusal(fmt::format("the link `{}` points outside the program folder", relative.string())));
        }
    }
    if (ec) return std::unexpected(refusal(ec.message()));
    return {};
}

// Only the owner's execute bit is taken from the package: nothing set-user-id, nothing writable by
// others, whatever the package says.
mode_t installed_mode(mode_t type, mode_t packaged) {
    if (type == AE_IFDIR) return 0755;
    if (type == AE_IFLNK) return 0777;
    // A packaged mode of 04755 becomes 0755, and 0666 becomes 0644.
    return (packaged & S_IXUSR) ? 0755 : 0644;
}

void reach(const StepWatch& watch, UpdateStep step) {
    if (watch) watch(step);
}

// The most an unpack may write, and whether the free space or the configured limit set it.
struct UnpackBound {
    std::uintmax_t bytes = 0;
    bool by_free_space = false;
    std::uintmax_t free_bytes = 0;
    std::uintmax_t margin = 0;
};

std::string amount(std::uintmax_t bytes) {
    if (bytes < 1'000'000) return fmt::format("{} bytes", bytes);
    return fmt::format("{:.1f} MB", static_cast<double>(bytes) / 1e6);
}

// The rest of the package's entries, read for their sizes only.
std::uintmax_t remaining_file_bytes(archive* reader) {
    std::uintmax_t total = 0;
    archive_entry* entry = nullptr;
    // Stops at the end or at the first header that does not read cleanly, so the sum may fall
    // short; it serves a message only. The reader is used up afterwards, so the caller has to give
    // up on the package.
    while (archive_read_next_header(reader, &entry) == ARCHIVE_OK) {
        if (archive_entry_filetype(entry) == AE_IFREG)
            total += std::max<la_int64_t>(archive_entry_size(entry), 0);
    }
    return total;
}

std::string too_large(const UnpackBound& bound, std::uintmax_t needed) {
    if (!bound.by_free_space)
        return refusal(fmt::format("the package unpacks to more than {} bytes", bound.bytes));
    return refusal(fmt::format("the disk is full: unpacking the update needs {} of free space and {} is free",
                               amount(needed + bound.margin), amount(bound.free_bytes)));
}

// Long names are cut in texts, so that a refusal of a very deep path stays readable.
std::string shown_name(std::string_view name) {
    constexpr std::size_t kShown = 80;
    if (name.size() <= kShown) return std::string(name);
    return fmt::format("{}…", name.substr(0, kShown));
}

// Writes the entries one by one and stops at the first that breaks a rule. What was already
// written stays in `into`, so the caller has to remove it on failure.
std::expected<void, std::string> unpack(const fs::path& package, const fs::path& into,
                                        const UnpackBound& bound, const StepWatch& watch) {
    const std::uintmax_t max_unpacked_bytes = bound.bytes;
    std::unique_ptr<archive, ReaderDeleter> reader(archive_read_new());
    std::unique_ptr<archive, WriterDeleter> writer(archive_write_disk_new());
    if (!reader || !writer) return std::unexpected(refusal("out of memory"));
    archive_read_support_filter_gzip(reader.get());
    archive_read_support_format_tar(reader.get());
    // Our own checks come first and libarchive's secure flags stand behind them. Entries are written
    // under the absolute, link-free `into`, so absolute names are refused by our checks only.
    archive_write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_TIME |
                                                     ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                                     ARCHIVE_EXTRACT_SECURE_NODOTDOT);
    if (archive_read_open_filename(reader.get(), package.c_str(), 1 << 16) != ARCHIVE_OK) {
        return std::unexpected(archive_failure(reader.get(), "not a tar.gz"));
    }
    std::uintmax_t unpacked = 0;
    archive_entry* entry = nullptr;
    while (true) {
        int r = archive_read_next_header(reader.get(), &entry);
        if (r == ARCHIVE_EOF) break;
        if (r != ARCHIVE_OK) return std::unexpected(archive_failure(reader.get(), "a damaged entry"));
        const char* raw_name = archive_entry_pathname(entry);
        std::string name(without_dot_prefix(raw_name ? raw_name : ""));
        // An entry for the package root itself, such as ./, needs no writing because the folder is
        // there. Past this line raw_name is not null, so the messages may print it.
        if (name.empty() || name == ".") continue;
        if (!is_safe_entry_name(name)) {
            return std::unexpected(
                refusal(fmt::format("the entry `{}` is outside the program folder", raw_name)));
        }
        auto type = archive_entry_filetype(entry);
        if (archive_entry_hardlink(entry) != nullptr) {
            return std::unexpected(refusal(fmt::format("the entry `{}` is a hard link", raw_name)));
        }
        if (type == AE_IFLNK) {
            const char* target = archive_entry_symlink(entry);
            if (target == nullptr || !is_safe_link(name, target)) {
                return std::unexpected(
                    refusal(fmt::format("the link `{}` points outside the program folder", raw_name)));
            }
        } else if (type != AE_IFREG && type != AE_IFDIR) {
            return std::unexpected(
                refusal(fmt::format("the entry `{}` is not a file, folder or link", raw_name)));
        }
        const std::uintmax_t size = type == AE_IFREG ? std::max<la_int64_t>(archive_entry_size(entry), 0) : 0;
        // The size is counted against the bound before the data is read, so it has to be known. A
        // sparse file has holes, while the loop below accepts only blocks that follow each other
        // without gaps.
        if (type == AE_IFREG &&
            (!archive_entry_size_is_set(entry) || archive_entry_sparse_count(entry) > 0)) {
            return std::unexpected(refusal(fmt::format("the entry `{}` has no plain size", raw_name)));
        }
        // `unpacked` never exceeds the bound, so the subtraction cannot wrap, whereas adding a
        // huge claimed size could. With a bound of 100 and 70 unpacked, a size of 40 is more than
        // the 30 left and is refused.
        if (size > max_unpacked_bytes - unpacked) {
            return std::unexpected(too_large(bound, unpacked + size + remaining_file_bytes(reader.get())));
        }
        unpacked += size;
        archive_entry_set_perm(entry, installed_mode(type, archive_entry_perm(entry)));
        const fs::path written_to = into / name;
        // The kernel refuses such a path by name; libarchive would still write it, out of reach.
        if (written_to.native().size() >= PATH_MAX) {
            return std::unexpected(refusal(fmt::format(
                "the entry `{}` lies too deep: its path is longer than the {} bytes this system allows",
                shown_name(name), PATH_MAX)));
        }
        archive_entry_set_pathname(entry, written_to.c_str());
        // Any warning is a failure: a full disk shows as one, and a file cut short must not count.
        if (archive_write_header(writer.get(), entry) != ARCHIVE_OK) {
            return std::unexpected(archive_failure(writer.get(), name));
        }
        const void* block = nullptr;
        size_t length = 0;
        la_int64_t offset = 0;
        std::uintmax_t written = 0;
        // Each block must begin where the last one ended, so `written` is both the byte count and
        // the next expected offset.
        while ((r = archive_read_data_block(reader.get(), &block, &length, &offset)) == ARCHIVE_OK) {
            if (offset < 0 || static_cast<std::uintmax_t>(offset) != written ||
                archive_write_data_block(writer.get(), block, length, offset) != ARCHIVE_OK) {
                return std::unexpected(archive_failure(writer.get(), name));
            }
            written += length;
        }
        if (r != ARCHIVE_EOF) return std::unexpected(archive_failure(reader.get(), name));
        if (archive_write_finish_entry(writer.get()) != ARCHIVE_OK) {
            return std::unexpected(archive_failure(writer.get(), name));
        }
        if (type == AE_IFREG) {
            std::error_code ec;
            auto on_disk = fs::file_size(written_to, ec);
            if (ec) {
                return std::unexpected(refusal(fmt::format(
                    "the entry `{}` could not be checked once written: {}", shown_name(name), ec.message())));
            }
            // Three sizes must agree: the one in the header, the bytes handed to the writer, and
            // the file found on disk. A header of 100 bytes with 60 on disk fails here.
            if (written != size || on_disk != size) {
                return std::unexpected(refusal(fmt::format("the entry `{}` was not written whole", name)));
            }
        }
        reach(watch, UpdateStep::unpacking);
    }
    // Closing applies folder times and modes that libarchive may have held back until the files
    // were in. Leaving it to the deleter would lose the error.
    if (archive_write_close(writer.get()) != ARCHIVE_OK) {
        return std::unexpected(archive_failure(writer.get(), "finishing"));
    }
    // Links can be judged for real only when all are in place, since a later entry can change
    // where an earlier link leads.
    return check_links(into);
}

// Links are followed, so a link to an executable counts; a missing file or a folder does not.
bool is_executable_file(const fs::path& file) {
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(file.c_str(), X_OK) == 0;
}

}  // namespace

// A .. part is refused even in a/../b, which would stay inside; a name like ..a is one ordinary
// part and passes. install_package also uses this for the version.
bool is_safe_entry_name(std::string_view name) {
    if (name.empty() || name.starts_with('/')) return false;
    for (const auto& part : fs::path(name)) {
        if (part == "..") return false;
    }
    return true;
}

// Judges by text alone, before the link is written. For bin/app the depth starts at 1: ../lib/x
// goes 0, 1, 2 and passes, while ../../x falls to -1 and is refused. The depth is tested at each
// step up, so a target that leaves the root and comes back is refused too.
bool is_safe_link(std::string_view name, std::string_view target) {
    if (target.empty() || target.starts_with('/')) return false;
    // Depth below the package's root, walked along the target.
    int depth = 0;
    for (const auto& part : fs::path(name).parent_path()) {
        if (part != "." && !part.empty()) ++depth;
    }
    for (const auto& part : fs::path(target)) {
        if (part == "..") {
            if (--depth < 0) return false;
        } else if (part != "." && !part.empty()) {
            ++depth;
        }
    }
    return true;
}

namespace {

// A new link under a temporary name renamed over the old one: readers see the old or the new
// target, never no link.
std::expected<void, std::string> switch_link(const fs::path& versions_folder, const std::string& version,
                                             const StepWatch& watch) {
    fs::path temporary = versions_folder / scratch_name(ScratchKind::link);
    // The target is the bare version name, read relative to the versions folder, so the link still
    // works if the whole folder is moved.
    if (::symlink(version.c_str(), temporary.c_str()) != 0) {
        return std::unexpected(fmt::format("the update could not be switched on: {}", std::strerror(errno)));
    }
    reach(watch, UpdateStep::link_made);
    if (::rename(temporary.c_str(), (versions_folder / kCurrentLink).c_str()) != 0) {
        std::string why = std::strerror(errno);
        ::unlink(temporary.c_str());
        return std::unexpected(fmt::format("the update could not be switched on: {}", why));
    }
    reach(watch, UpdateStep::switched);
    // Puts the rename itself on disk; an error here comes after the link has already moved.
    return flush(versions_folder, true);
}

}  // namespace

std::expected<void, std::string> switch_current_link(const fs::path& versions_folder,
                                                     const std::string& version) {
    return switch_link(versions_folder, version, {});
}

std::expected<void, std::string> remove_current_link(const fs::path& versions_folder) {
    if (::unlink((versions_folder / kCurrentLink).c_str()) != 0 && errno != ENOENT) {
        return std::unexpected(
            fmt::format("the installed version could not be put aside: {}", std::strerror(errno)));
    }
    return flush(versions_folder, true);
}

// The comparison keeps the subtraction from wrapping below zero. With 500 configured, 300 free and
// a margin of 50 the bound is 250; with 40 free it is 0, and then an entry with content is refused
// as a full disk.
std::uintmax_t unpacked_size_bound(std::uintmax_t configured, std::uintmax_t free_bytes,
                                   std::uintmax_t margin) {
    return free_bytes > margin ? std::min(configured, free_bytes - margin) : 0;
}

std::expected<void, std::string> install_package(const fs::path& package, const fs::path& versions_folder,
                                                 const std::string& version, const std::string& program,
                                                 const InstallLimits& limits,
                                                 const BeforeSwitch& before_switch, const StepWatch& watch) {
    // The version becomes a folder name next to the current link, so a slash, a .. part or the
    // link's own name must not get in.
    if (!is_safe_entry_name(version) || version.find('/') != std::string::npos || version == kCurrentLink) {
        return std::unexpected(
            fmt::format("the update could not be installed: `{}` is not a version", version));
    }
    std::error_code ec;
    fs::create_directories(versions_folder, ec);
    if (ec) {
        return std::unexpected(
            fmt::format("the update could not be installed: {}: {}", versions_folder.string(), ec.message()));
    }
    // Staging lies in the versions folder so that moving it in is a rename within one file system,
    // not a copy.
    fs::path staging = versions_folder / scratch_name(ScratchKind::unpacking, version);
    fs::create_directory(staging, ec);
    if (ec) {
        return std::unexpected(
            fmt::format("the update could not be installed: {}: {}", staging.string(), ec.message()));
    }
    // Has its own error code, so the one being reported is not overwritten. Texts made from errno
    // are saved before the call for the same reason.
    auto cleanup = [&] {
        std::error_code ignored;
        fs::remove_all(staging, ignored);
    };
    // Without links in the folder's own path, libarchive's link check looks only at what it unpacks.
    fs::path unpack_into = fs::canonical(staging, ec);
    if (ec) {
        cleanup();
        return std::unexpected(
            fmt::format("the update could not be installed: {}: {}", staging.string(), ec.message()));
    }
    struct statvfs space {};
    if (::statvfs(unpack_into.c_str(), &space) != 0) {
        std::string why = std::strerror(errno);
        cleanup();
        return std::unexpected(
            fmt::format("the update could not be installed: {}: {}", staging.string(), why));
    }
    // f_bavail counts the blocks open to ordinary users, in units of f_frsize: 1000 blocks of 4096
    // bytes give 4096000.
    const std::uintmax_t free_bytes = static_cast<std::uintmax_t>(space.f_bavail) * space.f_frsize;
    const std::uintmax_t bytes =
        unpacked_size_bound(limits.max_unpacked_bytes, free_bytes, limits.free_space_margin);
    const UnpackBound bound{.bytes = bytes,
                            .by_free_space = bytes < limits.max_unpacked_bytes,
                            .free_bytes = free_bytes,
                            .margin = limits.free_space_margin};
    if (auto done = unpack(package, unpack_into, bound, watch); !done) {
        cleanup();
        return done;
    }
    // Checked before an existing folder of this version is touched, so a package without the
    // program costs nothing already installed.
    if (!is_executable_file(staging / program)) {
        cleanup();
        return std::unexpected(
            fmt::format("the update could not be installed: the package holds no program `{}`", program));
    }
    // Contents go to disk before the renames, so that after a crash the version name does not
    // stand for files that were never stored.
    if (auto flushed = flush_tree(unpack_into); !flushed) {
        cleanup();
        return flushed;
    }
    reach(watch, UpdateStep::flushed);
    // A folder left by an earlier attempt at this version is replaced as a whole.
    fs::path target = versions_folder / version;
    // A rename cannot replace a folder that has content, so the old one steps aside first. If the
    // process stops between the two renames, this aside folder holds the only copy, which is why
    // housekeeping keeps it until the version folder exists.
    fs::path old = versions_folder / scratch_name(ScratchKind::replaced, version);
    bool had_old = fs::exists(fs::symlink_status(target));
    if (had_old && ::rename(target.c_str(), old.c_str()) != 0) {
        std::string why = std::strerror(errno);
        cleanup();
        return std::unexpected(fmt::format("the update could not be installed: {}", why));
    }
    if (::rename(staging.c_str(), target.c_str()) != 0) {
        std::string why = std::strerror(errno);
        cleanup();
        if (had_old) ::rename(old.c_str(), target.c_str());
        return std::unexpected(fmt::format("the update could not be installed: {}", why));
    }
    // A failure here does not fail the install: remove_unfinished_updates picks up the leftover.
    if (had_old) fs::remove_all(old, ec);
    // The renames have to be on disk before the link may point at the folder.
    if (auto flushed = flush(versions_folder, true); !flushed) return flushed;
    reach(watch, UpdateStep::moved_in);
    // A refusal here leaves the new folder in place but does not move the link.
    if (before_switch) {
        if (auto ready = before_switch(); !ready) return ready;
    }
    reach(watch, UpdateStep::ready_to_switch);
    return switch_link(versions_folder, version, watch);
}

std::expected<fs::path, std::string> current_program(const fs::path& versions_folder,
                                                     const std::string& program) {
    // The path goes through the link instead of naming the version, so one file can have two
    // paths, and hand_over.cpp has to compare with equivalent rather than as text.
    fs::path candidate = versions_folder / kCurrentLink / program;
    if (!is_executable_file(candidate)) {
        return std::unexpected(
            fmt::format("no installed version holds an executable {}", candidate.string()));
    }
    return candidate;
}

fs::path versions_folder_in(const fs::path& data_folder) { return data_folder / "versions"; }

}  // namespace kestrow::updater
