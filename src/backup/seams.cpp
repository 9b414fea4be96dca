/*
 * Implements the real file operations behind the seams with POSIX calls and bundles them with the
 * system clock and sleep. Failures come back as error codes built from errno, or from
 * std::filesystem when folders are created. Durability is split up: a file's content is flushed by
 * a durable write or a file sync, its name by a separate folder sync.
 */
#include "backup/seams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace kestrow::backup {

namespace {

// Must be called right after the failing call, since any later one may overwrite errno.
std::error_code last_error() { return {errno, std::system_category()}; }

// A write may take fewer bytes than offered: if 4 of 10 are accepted, the loop goes on with the
// other 6. An interrupted call is repeated.
std::error_code write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return last_error();
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

std::error_code write_file(const fs::path& path, std::string_view bytes, const WriteOptions& options) {
    // O_NOFOLLOW makes the open fail on a symbolic link at the path instead of writing to the
    // link's target.
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW;
    flags |= options.exclusive ? O_EXCL : O_TRUNC;
    // The mode counts only when this open creates the file, and the umask may clear bits of it.
    mode_t mode = options.private_to_user ? 0600 : 0666;
    int fd = ::open(path.c_str(), flags, mode);
    if (fd < 0) return last_error();
    std::error_code error = write_all(fd, bytes);
    if (!error && options.durable && ::fsync(fd) != 0) error = last_error();
    // Closes on every path, but keeps an earlier error, which is nearer the cause. A failure
    // leaves the file in place, possibly incomplete.
    if (::close(fd) != 0 && !error) error = last_error();
    return error;
}

std::expected<std::string, std::error_code> read_file(const fs::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::unexpected(last_error());
    std::string out;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Saved before close, which may change errno.
            auto error = last_error();
            ::close(fd);
            return std::unexpected(error);
        }
        if (n == 0) break;
        out.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return out;
}

std::expected<FileInfo, std::error_code> stat_entry(const fs::path& path) {
    struct stat st {};
    // lstat describes a link itself, so its size is the length of the target path.
    if (::lstat(path.c_str(), &st) != 0) return std::unexpected(last_error());
    FileInfo info;
    info.is_symlink = S_ISLNK(st.st_mode);
    info.is_directory = S_ISDIR(st.st_mode);
    info.size = static_cast<std::uint64_t>(st.st_size);
    // Widened to 64 bits before multiplying; 2 s and 5 ns give 2000000005.
    info.mtime_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    return info;
}

std::error_code sync_entry(const fs::path& path, int flags) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | flags);
    if (fd < 0) return last_error();
    std::error_code error;
    if (::fsync(fd) != 0) error = last_error();
    ::close(fd);
    return error;
}

}  // namespace

FileOps system_file_ops() {
    FileOps ops;
    ops.rename = [](const fs::path& from, const fs::path& to) -> std::error_code {
        if (::rename(from.c_str(), to.c_str()) != 0) return last_error();
        return {};
    };
    ops.remove = [](const fs::path& path) -> std::error_code {
        if (::unlink(path.c_str()) != 0) return last_error();
        return {};
    };
    ops.stat = stat_entry;
    ops.read = read_file;
    ops.write = write_file;
    // O_DIRECTORY makes the open fail on anything but a folder.
    ops.sync_folder = [](const fs::path& path) { return sync_entry(path, O_DIRECTORY); };
    ops.sync_file = [](const fs::path& path) { return sync_entry(path, O_NOFOLLOW); };
    ops.create_folders = [](const fs::path& path) -> std::error_code {
        std::error_code error;
        fs::create_directories(path, error);
        if (error) return error;
        // An existing entry of that name that is not a folder is an error.
        if (!fs::is_directory(path, error))
            return error ? error : std::make_error_code(std::errc::not_a_directory);
        return {};
    };
    return ops;
}

const Seams& system_seams() {
    // Built once, on the first call, and shared afterwards. The limits keep their defaults and
    // sqlite_fault stays empty, so no step is made to fail.
    static const Seams seams = [] {
        Seams s;
        s.files = system_file_ops();
        s.sleep = [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); };
        s.now = [] { return std::chrono::system_clock::now(); };
        return s;
    }();
    return seams;
}

}  // namespace kestrow::backup
