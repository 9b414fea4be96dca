#pragma once
// Every file operation and SQLite step of this module goes through these seams, so tests can fail
// or interrupt any one of them. Linux renames and removes open files without complaint, so there is
// no other way to make them fail.

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>

namespace kestrow::backup {

namespace fs = std::filesystem;

struct FileInfo {
    bool is_symlink = false;
    bool is_directory = false;
    std::uint64_t size = 0;
    std::int64_t mtime_ns = 0;
};

struct WriteOptions {
    // Fail when anything exists at the path instead of truncating it.
    bool exclusive = false;
    // Readable and writable by the user only.
    bool private_to_user = false;
    // Flushed to stable storage before the call returns.
    bool durable = false;
};

struct FileOps {
    // Replaces an existing target.
    std::function<std::error_code(const fs::path& from, const fs::path& to)> rename;
    // Removes one entry that is not a folder.
    std::function<std::error_code(const fs::path&)> remove;
    // The entry's own metadata; links are not followed.
    std::function<std::expected<FileInfo, std::error_code>(const fs::path&)> stat;
    std::function<std::expected<std::string, std::error_code>(const fs::path&)> read;
    std::function<std::error_code(const fs::path&, std::string_view bytes, const WriteOptions&)> write;
    // Flushes a folder's entries, so renames and removals in it survive a power cut.
    std::function<std::error_code(const fs::path&)> sync_folder;
    // Flushes a file's content to stable storage.
    std::function<std::error_code(const fs::path&)> sync_file;
    // Creates the folder with any missing parents; an existing folder is success.
    std::function<std::error_code(const fs::path&)> create_folders;
};

// The SQLite steps a seam can fail.
enum class SqliteStep { open, prepare, step, backup_init, backup_step };

struct CopyLimits {
    int busy_timeout_ms = 5000;
    int pages_per_step = 256;
    std::chrono::milliseconds busy_pause{25};
    int max_busy_steps = 100;
    int rename_retries = 130;
    std::chrono::milliseconds retry_pause{50};
    // What a file this program may not have written gets: its quick check may run this long, and
    // the small reads of its schema and migration names at most this many SQLite steps each.
    std::chrono::milliseconds untrusted_check_time{30000};
    std::uint64_t untrusted_read_steps = 1'000'000;
};

struct Seams {
    FileOps files;
    CopyLimits limits;
    std::function<void(std::chrono::milliseconds)> sleep;
    // Wall clock for safety-copy names and marker times.
    std::function<std::chrono::system_clock::time_point()> now;
    // Consulted before each SQLite step on the file; SQLITE_OK lets it run, any other code makes the
    // step fail with that code as if SQLite had returned it. Empty: every step runs.
    std::function<int(SqliteStep, const fs::path&)> sqlite_fault;
};

FileOps system_file_ops();
// The real file system, SQLite, clock and sleep, with the production limits.
const Seams& system_seams();

}  // namespace kestrow::backup
