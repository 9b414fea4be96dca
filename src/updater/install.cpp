#include "updater/install.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <system_error>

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

void fsync_folder(const fs::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

std::expected<void, std::string> unpack(const fs::path& package, const fs::path& into) {
    std::unique_ptr<archive, ReaderDeleter> reader(archive_read_new());
    std::unique_ptr<archive, WriterDeleter> writer(archive_write_disk_new());
    if (!reader || !writer)
        return std::unexpected("the update package could not be installed: out of memory");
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
    archive_entry* entry = nullptr;
    while (true) {
        int r = archive_read_next_header(reader.get(), &entry);
        if (r == ARCHIVE_EOF) break;
        if (r != ARCHIVE_OK) return std::unexpected(archive_failure(reader.get(), "a damaged entry"));
        const char* raw_name = archive_entry_pathname(entry);
        std::string name(without_dot_prefix(raw_name ? raw_name : ""));
        if (name.empty() || name == ".") continue;
        if (!is_safe_entry_name(name)) {
            return std::unexpected(
                fmt::format("the update package could not be installed: the entry `{}` "
                            "is outside the program folder",
                            raw_name));
        }
        auto type = archive_entry_filetype(entry);
        const char* hardlink = archive_entry_hardlink(entry);
        if (hardlink != nullptr) {
            std::string target(without_dot_prefix(hardlink));
            if (!is_safe_entry_name(target)) {
                return std::unexpected(
                    fmt::format("the update package could not be installed: the link `{}` points outside the "
                                "program folder",
                                raw_name));
            }
            archive_entry_set_hardlink(entry, (into / target).c_str());
        } else if (type == AE_IFLNK) {
            const char* target = archive_entry_symlink(entry);
            if (target == nullptr || !is_safe_link(name, target)) {
                return std::unexpected(
                    fmt::format("the update package could not be installed: the link `{}` points outside the "
                                "program folder",
                                raw_name));
            }
        } else if (type != AE_IFREG && type != AE_IFDIR) {
            return std::unexpected(fmt::format(
                "the update package could not be installed: the entry `{}` is not a file, folder or link",
                raw_name));
        }
        archive_entry_set_pathname(entry, (into / name).c_str());
        // A warning (a time that could not be set) is no reason to refuse; a refusal is a failure.
        if (archive_write_header(writer.get(), entry) < ARCHIVE_WARN) {
            return std::unexpected(archive_failure(writer.get(), name));
        }
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        while ((r = archive_read_data_block(reader.get(), &block, &size, &offset)) == ARCHIVE_OK) {
            if (archive_write_data_block(writer.get(), block, size, offset) < ARCHIVE_WARN) {
                return std::unexpected(archive_failure(writer.get(), name));
            }
        }
        if (r != ARCHIVE_EOF) return std::unexpected(archive_failure(reader.get(), name));
        if (archive_write_finish_entry(writer.get()) < ARCHIVE_WARN) {
            return std::unexpected(archive_failure(writer.get(), name));
        }
    }
    if (archive_write_close(writer.get()) != ARCHIVE_OK) {
        return std::unexpected(archive_failure(writer.get(), "finishing"));
    }
    return {};
}

bool is_executable_file(const fs::path& file) {
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(file.c_str(), X_OK) == 0;
}

// A new link under a temporary name renamed over the old one: readers see the old or the new
// target, never no link.
std::expected<void, std::string> switch_current(const fs::path& versions_folder, const std::string& version) {
    fs::path temporary = versions_folder / scratch_name(ScratchKind::link);
    if (::symlink(version.c_str(), temporary.c_str()) != 0) {
        return std::unexpected(fmt::format("the update could not be switched on: {}", std::strerror(errno)));
    }
    if (::rename(temporary.c_str(), (versions_folder / kCurrentLink).c_str()) != 0) {
        std::string why = std::strerror(errno);
        ::unlink(temporary.c_str());
        return std::unexpected(fmt::format("the update could not be switched on: {}", why));
    }
    fsync_folder(versions_folder);
    return {};
}

}  // namespace

bool is_safe_entry_name(std::string_view name) {
    if (name.empty() || name.starts_with('/')) return false;
    for (const auto& part : fs::path(name)) {
        if (part == "..") return false;
    }
    return true;
}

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

std::expected<void, std::string> install_package(const fs::path& package, const fs::path& versions_folder,
                                                 const std::string& version, const std::string& program) {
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
    fs::path staging = versions_folder / scratch_name(ScratchKind::unpacking, version);
    fs::create_directory(staging, ec);
    if (ec) {
        return std::unexpected(
            fmt::format("the update could not be installed: {}: {}", staging.string(), ec.message()));
    }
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
    if (auto done = unpack(package, unpack_into); !done) {
        cleanup();
        return done;
    }
    if (!is_executable_file(staging / program)) {
        cleanup();
        return std::unexpected(
            fmt::format("the update could not be installed: the package holds no program `{}`", program));
    }
    // A folder left by an earlier attempt at this version is replaced as a whole.
    fs::path target = versions_folder / version;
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
    if (had_old) fs::remove_all(old, ec);
    fsync_folder(versions_folder);
    return switch_current(versions_folder, version);
}

std::expected<fs::path, std::string> current_program(const fs::path& versions_folder,
                                                     const std::string& program) {
    fs::path candidate = versions_folder / kCurrentLink / program;
    if (!is_executable_file(candidate)) {
        return std::unexpected(
            fmt::format("no installed version holds an executable {}", candidate.string()));
    }
    return candidate;
}

fs::path versions_folder_in(const fs::path& data_folder) { return data_folder / "versions"; }

fs::path program_to_restart(const fs::path& data_folder, const fs::path& running) {
    if (data_folder.empty()) return running;
    auto installed = current_program(versions_folder_in(data_folder), running.filename().string());
    return installed ? *installed : running;
}

std::optional<fs::path> newer_installed_program(const fs::path& data_folder, const fs::path& running,
                                                std::string_view running_version) {
    if (data_folder.empty()) return std::nullopt;
    fs::path versions = versions_folder_in(data_folder);
    std::error_code ec;
    fs::path target = fs::read_symlink(versions / kCurrentLink, ec);
    if (ec) return std::nullopt;
    auto installed = parse_version(target.filename().string());
    auto own = parse_version(running_version);
    if (!installed || !own || !is_newer(*installed, *own)) return std::nullopt;
    auto program = current_program(versions, running.filename().string());
    if (!program || fs::equivalent(*program, running, ec)) return std::nullopt;
    return *program;
}

}  // namespace kestrow::updater
