#include "backup/file_copy.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string_view>

#include "backup/sqlite_file.h"

namespace kestrow::backup {

namespace {

// Large reads and writes: per-call costs, not bytes, are what a page-by-page copy pays for.
constexpr sqlite3_int64 kChunkBytes = 4 << 20;
constexpr int kWriteLockWaitMs = 250;

std::error_code last_error() { return {errno, std::system_category()}; }

bool run(sqlite3* db, const char* sql, const fs::path& path, const Seams& seams) {
    auto statement = prepare(db, sql, path, seams);
    if (!statement) return false;
    auto rc = step(statement->get(), db, path, seams);
    return rc.has_value();
}

std::string first_text(sqlite3* db, const char* sql, const fs::path& path, const Seams& seams) {
    auto statement = prepare(db, sql, path, seams);
    if (!statement) return {};
    auto rc = step(statement->get(), db, path, seams);
    if (!rc || *rc != SQLITE_ROW) return {};
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement->get(), 0));
    return text != nullptr ? text : "";
}

// Whether the file alone holds the database: true for a rollback journal, and for a log only once
// a checkpoint from a second connection moved every frame into the file.
bool file_is_whole(sqlite3* db, const fs::path& source, const Seams& seams) {
    bool logged = first_text(db, "PRAGMA journal_mode", source, seams) == "wal";
    auto other = open_database(source, OpenMode::read_write, seams);
    if (!other) return false;
    // Preparing reads the schema, which opens the log; a checkpoint before that reports no log.
    auto statement = prepare(other->get(), "PRAGMA wal_checkpoint(PASSIVE)", source, seams);
    if (!statement) return false;
    auto rc = step(statement->get(), other->get(), source, seams);
    if (!rc || *rc != SQLITE_ROW) return false;
    auto busy = sqlite3_column_int64(statement->get(), 0);
    auto frames = sqlite3_column_int64(statement->get(), 1);
    auto moved = sqlite3_column_int64(statement->get(), 2);
    if (!logged) return frames == -1;
    return busy == 0 && frames >= 0 && frames == moved;
}

class OutputFile {
public:
    explicit OutputFile(int fd) : fd_(fd) {}
    ~OutputFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    int get() const { return fd_; }
    std::error_code close() {
        int fd = fd_;
        fd_ = -1;
        return ::close(fd) != 0 ? last_error() : std::error_code();
    }

private:
    int fd_;
};

std::error_code write_all(int fd, const char* bytes, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, bytes, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return last_error();
        }
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return {};
}

}  // namespace

std::expected<bool, BackupError> copy_quiet_database(const fs::path& source, const fs::path& destination,
                                                     const Seams& seams) {
    auto db = open_database(source, OpenMode::read_write, seams);
    if (!db) return false;
    // A writer in the middle of a transaction sends the copy to the page-by-page path, which reads
    // beside it, instead of holding the command thread for the whole busy timeout.
    sqlite3_busy_timeout(db->get(), std::min(seams.limits.busy_timeout_ms, kWriteLockWaitMs));
    if (!run(db->get(), "BEGIN IMMEDIATE", source, seams)) return false;
    if (!file_is_whole(db->get(), source, seams)) return false;

    // Read through SQLite's own handle: closing a descriptor of our own on this file would drop
    // the locks every connection of this process holds on it.
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db->get(), "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK ||
        file == nullptr || file->pMethods == nullptr) {
        return false;
    }
    sqlite3_int64 size = 0;
    if (file->pMethods->xFileSize(file, &size) != SQLITE_OK) return false;

    if (auto error = seams.files.write(destination, {}, {.exclusive = true, .private_to_user = true});
        error && error != std::errc::file_exists) {
        return std::unexpected(backup_error_from_io(error));
    }
    OutputFile out(::open(destination.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW));
    if (out.get() < 0) return std::unexpected(backup_error_from_io(last_error()));

    auto buffer = std::make_unique_for_overwrite<char[]>(static_cast<std::size_t>(kChunkBytes));
    for (sqlite3_int64 offset = 0; offset < size;) {
        int n = static_cast<int>(std::min(kChunkBytes, size - offset));
        if (int rc = file->pMethods->xRead(file, buffer.get(), n, offset); rc != SQLITE_OK)
            return std::unexpected(backup_error_from_sqlite(rc, nullptr));
        if (auto error = write_all(out.get(), buffer.get(), static_cast<std::size_t>(n)))
            return std::unexpected(backup_error_from_io(error));
        offset += n;
    }
    if (auto error = out.close()) return std::unexpected(backup_error_from_io(error));
    return true;
}

}  // namespace kestrow::backup
