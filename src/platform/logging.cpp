/*
 * Keeps one process-wide Logger that start_logging or log_to_standard_error points at a
 * destination. log formats a record, then writes it to standard output and to that destination.
 * The mutex guards the destination and its byte count, while the level is atomic so that
 * log_enabled can reject a record without locking.
 */
#include "platform/logging.h"

#include <fmt/format.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <system_error>

namespace kestrow::platform {

namespace {

struct Logger {
    std::mutex mutex;
    // Error is 4, so the initial 5 lets no level through.
    std::atomic<int> level{static_cast<int>(LogLevel::Error) + 1};  // nothing until started
    std::filesystem::path file;
    std::size_t cap = kLogFileCap;
    std::FILE* out = nullptr;
    std::size_t written = 0;
};

Logger& logger() {
    static Logger l;
    return l;
}

const char* level_name(LogLevel level) {
    switch (level) {
        case LogLevel::Trace:
            return "TRACE";
        case LogLevel::Debug:
            return "DEBUG";
        case LogLevel::Info:
            return "INFO";
        case LogLevel::Warn:
            return "WARN";
        case LogLevel::Error:
            return "ERROR";
    }
    return "INFO";
}

}  // namespace

std::expected<void, std::string> start_logging(LogLevel level, const std::filesystem::path& file,
                                               std::size_t cap) {
    Logger& l = logger();
    std::lock_guard lock(l.mutex);
    std::error_code ec;
    // The error is not examined: if the folder is missing, the open below fails and reports it.
    std::filesystem::create_directories(file.parent_path(), ec);
    std::FILE* f = std::fopen(file.c_str(), "ab");
    if (f == nullptr)
        return std::unexpected("cannot open the log file " + file.string() + ": " + std::strerror(errno));
    // The old file is closed only after the new one opened, so a failed call leaves the previous
    // destination working. Standard error is never closed.
    if (l.out != nullptr && l.out != stderr) std::fclose(l.out);
    l.out = f;
    l.file = file;
    l.cap = cap;
    // The file is opened for appending, so earlier content counts towards the cap.
    auto size = std::filesystem::file_size(file, ec);
    l.written = ec ? 0 : size;
    l.level = static_cast<int>(level);
    return {};
}

void log_to_standard_error(LogLevel level) {
    Logger& l = logger();
    std::lock_guard lock(l.mutex);
    if (l.out != nullptr && l.out != stderr) std::fclose(l.out);
    l.out = stderr;
    l.file.clear();
    // No sum can exceed this cap, so log never tries to rotate standard error, which has no file
    // name.
    l.cap = SIZE_MAX;
    l.written = 0;
    l.level = static_cast<int>(level);
}

bool log_enabled(LogLevel level) { return static_cast<int>(level) >= logger().level.load(); }

void log(LogLevel level, std::string_view target, std::string_view message) {
    if (!log_enabled(level)) return;
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "[%Y-%m-%d][%H:%M:%S]", &tm);
    std::string line = fmt::format("{}[{}][{}] {}\n", stamp, target, level_name(level), message);

    Logger& l = logger();
    std::lock_guard lock(l.mutex);
    // Written under the lock, so lines from several threads do not mix.
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
    if (l.out == nullptr) return;
    // With 39950 bytes written and a cap of 40000, an 80-byte line triggers the move. An empty
    // file is never moved, however long the line.
    if (l.written + line.size() > l.cap && l.written > 0) {
        std::fclose(l.out);
        std::error_code ec;
        std::filesystem::rename(l.file, l.file.string() + ".old", ec);
        l.out = std::fopen(l.file.c_str(), "wb");
        l.written = 0;
        // Later records then reach standard output only.
        if (l.out == nullptr) return;
    }
    // A single line longer than the cap is cut, so the file never exceeds it.
    std::size_t n = std::min(line.size(), l.cap);
    std::fwrite(line.data(), 1, n, l.out);
    std::fflush(l.out);
    l.written += n;
}

}  // namespace kestrow::platform
