/*
 * Keeps the crash marker and the diagnostics files in the application data folder. The data files
 * go through data_file_path, which checks the name and creates the folder, and are then read whole
 * or replaced whole by write_atomic. The outbox and the log pass through as bytes, while the
 * findings list is parsed, extended by one entry and written back. The marker is set with the
 * identity of the running process and later compared with it, which separates a page reload from
 * an unclean end.
 */
#include "diagnostics/data_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <limits>
#include <system_error>
#include <utility>

#include "platform/file_replace.h"
#include "platform/process_identity.h"
#include "platform/text.h"
#include "platform/unique_fd.h"

namespace kestrow::diagnostics {

namespace fs = std::filesystem;

namespace {

// Names that Windows reserves for devices, whatever extension follows. They must stay in upper
// case, because the stem is upper-cased before the comparison.
constexpr std::array<std::string_view, 22> kDeviceNames = {
    "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
    "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};

BugReportError io_from_errno(int error_number) { return BugReportError::io(os_error_text(error_number)); }

// Follows symbolic links, and takes any stat failure as "not there", so callers then fall back to
// a default or do nothing.
bool attributes_readable(const fs::path& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// Opening a folder read-only succeeds; it is the first read that fails, so a folder in the file's
// place ends as an io error.
std::expected<std::string, BugReportError> read_utf8_file(const fs::path& path) {
    platform::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return std::unexpected(io_from_errno(errno));
    std::string content;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            // A signal interrupted the read before any data came, so it is simply tried again.
            if (errno == EINTR) continue;
            return std::unexpected(io_from_errno(errno));
        }
        if (n == 0) break;
        content.append(buffer, static_cast<std::size_t>(n));
    }
    // Checked on the whole content, since a multi-byte character may be split between two 64 KiB
    // reads.
    if (!text::is_valid_utf8(content)) {
        return std::unexpected(BugReportError::io("stream did not contain valid UTF-8"));
    }
    return content;
}

// Yields the fallback when the file is absent, but an error when it exists and cannot be read, so
// a damaged file is not mistaken for an empty one. Even a read creates the data folder, through
// data_file_path.
std::expected<std::string, BugReportError> read_or_default(const FolderResult& folder, std::string_view name,
                                                           std::string_view fallback) {
    auto path = data_file_path(folder, name);
    if (!path) return std::unexpected(path.error());
    if (!attributes_readable(*path)) return std::string(fallback);
    return read_utf8_file(*path);
}

std::expected<void, BugReportError> write_data_file(const FolderResult& folder, std::string_view name,
                                                    std::string_view bytes) {
    auto path = data_file_path(folder, name);
    if (!path) return std::unexpected(path.error());
    return write_atomic(*path, bytes);
}

}  // namespace

std::expected<void, BugReportError> check_data_file_name(std::string_view name) {
    const BugReportError invalid{BugReportErrorKind::InvalidFilename, "invalid filename"};
    // Without separators the name cannot lead out of the folder. ".." is refused anywhere, so
    // "a..b" fails too.
    if (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos ||
        name.find("..") != std::string_view::npos || name.find(':') != std::string_view::npos ||
        name.find('\0') != std::string_view::npos) {
        return std::unexpected(invalid);
    }
    // Windows drops trailing spaces and dots, so such a name could mean another file there. The
    // empty test comes first because back() and front() need at least one character.
    if (!name.empty() && (name.back() == ' ' || name.back() == '.' || name.front() == ' ')) {
        return std::unexpected(invalid);
    }
    // The stem ends at the first dot, or is the whole name without one: "com1.tar.gz" gives "COM1"
    // and is refused, "console.json" gives "CONSOLE" and passes.
    std::string stem(name.substr(0, name.find('.')));
    for (char& c : stem) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (auto device : kDeviceNames) {
        if (stem == device)
            return std::unexpected(BugReportError{BugReportErrorKind::InvalidFilename, "reserved filename"});
    }
    return {};
}

std::expected<fs::path, BugReportError> crash_marker_dir(const FolderResult& folder) {
    if (!folder) return std::unexpected(BugReportError::io(folder.error()));
    return *folder;
}

std::expected<fs::path, BugReportError> data_file_path(const FolderResult& folder, std::string_view name) {
    // The name is checked before the folder is made, so a refused name leaves nothing on disk. It
    // also keeps absolute names from the join below, where they would replace the folder.
    if (auto ok = check_data_file_name(name); !ok) return std::unexpected(ok.error());
    auto dir = crash_marker_dir(folder);
    if (!dir) return dir;
    std::error_code ec;
    fs::create_directories(*dir, ec);
    if (ec) return std::unexpected(io_from_errno(ec.value()));
    return *dir / name;
}

std::expected<void, BugReportError> write_atomic(const fs::path& path, std::string_view bytes) {
    auto written = platform::replace_file(path, bytes, {.mode = 0600});
    if (!written) return std::unexpected(io_from_errno(written.error().error_number));
    return {};
}

std::expected<std::string, BugReportError> read_outbox(const FolderResult& folder) {
    return read_or_default(folder, kOutboxName, "[]");
}

std::expected<void, BugReportError> write_outbox(const FolderResult& folder, std::string_view bytes) {
    return write_data_file(folder, kOutboxName, bytes);
}

std::expected<std::string, BugReportError> read_diagnostic_log(const FolderResult& folder) {
    return read_or_default(folder, kDiagnosticLogName, "");
}

std::expected<void, BugReportError> write_diagnostic_log(const FolderResult& folder, std::string_view bytes) {
    return write_data_file(folder, kDiagnosticLogName, bytes);
}

// The text is compared as a whole and not parsed, so a change to this format makes markers written
// in the old one count as set by another process.
std::string crash_marker_text(const platform::ProcessIdentity& setter) {
    return "running\npid " + std::to_string(setter.pid) + "\nstarted " + std::to_string(setter.start_ticks) +
           "\nboot " + setter.boot_id;
}

bool crash_marker_set_by(std::string_view text, const platform::ProcessIdentity& process) {
    // Without a start time or a boot id a reused process id could not be told apart.
    if (process.start_ticks == 0 || process.boot_id.empty()) return false;
    return text == crash_marker_text(process);
}

std::expected<void, BugReportError> set_crash_marker(const FolderResult& folder) {
    auto dir = crash_marker_dir(folder);
    if (!dir) return std::unexpected(dir.error());
    // The folder may not exist yet on a first run; create_directories reports no error when it is
    // already there.
    std::error_code ec;
    fs::create_directories(*dir, ec);
    if (ec) return std::unexpected(io_from_errno(ec.value()));
    return write_atomic(*dir / kCrashMarkerName, crash_marker_text(platform::current_process_identity()));
}

std::expected<bool, BugReportError> get_crash_marker(const FolderResult& folder) {
    auto dir = crash_marker_dir(folder);
    if (!dir) return std::unexpected(dir.error());
    const auto marker = *dir / kCrashMarkerName;
    // No marker means a clean end, or no earlier run at all.
    if (!attributes_readable(marker)) return false;
    // A marker that cannot be read (a folder, say) or that an earlier process left counts as an
    // unclean end; the one this process set itself, before a page reload, does not.
    auto text = read_utf8_file(marker);
    return !text || !crash_marker_set_by(*text, platform::current_process_identity());
}

std::expected<void, BugReportError> clear_crash_marker(const FolderResult& folder) {
    auto dir = crash_marker_dir(folder);
    if (!dir) return std::unexpected(dir.error());
    auto marker = *dir / kCrashMarkerName;
    // Clearing a marker that is not there counts as success, so the call can be repeated.
    if (!attributes_readable(marker)) return {};
    if (::unlink(marker.c_str()) != 0) return std::unexpected(io_from_errno(errno));
    return {};
}

// Gaps are not filled: ids 1, 2 and 5 give 6. The unsigned test is on the stored JSON type, so an
// id put into the list from a signed C++ integer would be passed over.
std::expected<std::uint64_t, BugReportError> next_finding_id(const nlohmann::json& list) {
    bool any = false;
    std::uint64_t largest = 0;
    for (const auto& element : list) {
        if (!element.is_object()) continue;
        auto id = element.find("id");
        // Only ids written as whole numbers qualify; 2.5, -2 and "7" do not.
        if (id == element.end() || !id->is_number_unsigned()) continue;
        auto value = id->get<std::uint64_t>();
        if (!any || value > largest) largest = value;
        any = true;
    }
    if (!any) return 1;
    // Adding one to this value would wrap to 0.
    if (largest == std::numeric_limits<std::uint64_t>::max()) {
        return std::unexpected(BugReportError::io("no finding id is left above 18446744073709551615"));
    }
    return largest + 1;
}

std::uint64_t unix_seconds_now() {
    auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    // A clock set before 1970 gives a negative count, which the cast would turn into a huge
    // number.
    return seconds < 0 ? 0 : static_cast<std::uint64_t>(seconds);
}

// Reads, extends and replaces the whole list, so calls for the same folder have to run one after
// another.
std::expected<std::uint64_t, BugReportError> append_dev_finding(const FolderResult& folder,
                                                                const DevFinding& finding,
                                                                std::uint64_t now_seconds) {
    auto path = data_file_path(folder, kDevFindingsName);
    if (!path) return std::unexpected(path.error());
    std::string content = "[]";
    if (attributes_readable(*path)) {
        auto read = read_utf8_file(*path);
        if (!read) return std::unexpected(read.error());
        content = std::move(*read);
    }
    auto parsed = text::parse_strict_json(content);
    // Content that does not parse, or is no array, is treated as an empty list, and the write
    // below then replaces it.
    nlohmann::json list = parsed && parsed->is_array() ? std::move(*parsed) : nlohmann::json::array();

    auto id = next_finding_id(list);
    if (!id) return std::unexpected(id.error());
    list.push_back({{"category", finding.category},
                    {"description", finding.description},
                    {"id", *id},
                    {"timestamp", now_seconds}});
    std::string bytes;
    // dump() throws when a string is not valid UTF-8, which the caller's category or description
    // may cause; the file is still untouched then.
    try {
        bytes = list.dump();
    } catch (const nlohmann::json::exception& e) {
        return std::unexpected(BugReportError::io(e.what()));
    }
    if (auto written = write_atomic(*path, bytes); !written) return std::unexpected(written.error());
    return *id;
}

}  // namespace kestrow::diagnostics
