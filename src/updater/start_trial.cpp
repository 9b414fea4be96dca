/*
 * Decides which installed program a start runs, from two things on disk: the current link and a
 * small JSON record of how the newest version's starts went. An install writes the record with a
 * count of zero, installed_program_to_start raises the count before the program runs, and
 * confirm_start clears it once that program is up. They hold nothing in memory between calls, so
 * separate processes can take these steps. Decisions go through trial_in_force, which turns a
 * damaged record into a cautious trial of the current version.
 */
#include "updater/start_trial.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <system_error>

#include "platform/file_replace.h"
#include "updater/housekeeping.h"
#include "updater/install.h"
#include "updater/manifest.h"

namespace kestrow::updater {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr std::string_view kTrialFile = "start-trial.json";
// A record is under a hundred bytes; anything much longer is not one and is not read on.
constexpr std::size_t kMaxRecordBytes = 4096;

// Takes the last part of the link's target, so a target ending in `versions/0.4.0` gives `0.4.0`.
// The target is not checked to exist. When the link is missing or unreadable the result is empty,
// which callers meet as a text that is no version.
std::string current_version_of(const fs::path& versions_folder) {
    std::error_code ec;
    return fs::read_symlink(versions_folder / kCurrentLink, ec).filename().string();
}

std::optional<fs::path> program_in(const fs::path& versions_folder, const std::string& version,
                                   const std::string& program) {
    // An empty version would drop out of the joined path and name a program directly in the
    // versions folder, so it has to leave here.
    if (version.empty()) return std::nullopt;
    fs::path candidate = versions_folder / version / program;
    if (::access(candidate.c_str(), X_OK) != 0) return std::nullopt;
    return candidate;
}

// Back to the version that ran the install, or to none when that ran from outside the folder.
void fall_back(const fs::path& versions_folder, const StartTrial& trial) {
    std::fprintf(stderr, "the installed version %s did not come up %d times; running the one before it\n",
                 trial.version.c_str(), trial.unconfirmed);
    // The record is left alone: its count at the limit is what was_given_up answers from later. A
    // failed switch is printed and no more, so the next start finds the same version still current
    // and tries the switch again.
    auto switched = trial.previous.empty() ? remove_current_link(versions_folder)
                                           : switch_current_link(versions_folder, trial.previous);
    if (!switched) std::fprintf(stderr, "%s\n", switched.error().c_str());
}

// Anything but a regular file under the record's name (a folder, a link, a FIFO) is moved to a name
// of its own, so that neither this start nor a later one reads through it or waits on it.
void set_aside(const fs::path& record, std::string_view kind) {
    for (int attempt = 1; attempt <= 100; ++attempt) {
        fs::path aside = fmt::format("{}.set-aside-{}", record.string(), attempt);
        // RENAME_NOREPLACE makes a taken name fail with EEXIST instead of overwriting what was set
        // aside earlier, and the loop then tries the next number. The rename moves a link itself,
        // not its target. Other errors would repeat under any number, so they end the loop.
        if (::renameat2(AT_FDCWD, record.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) {
            std::fprintf(stderr, "the start-trial record %s was %s; set aside as %s\n", record.c_str(),
                         std::string(kind).c_str(), aside.c_str());
            return;
        }
        if (errno != EEXIST) break;
    }
    std::fprintf(stderr, "the start-trial record %s was %s and could not be set aside: %s\n", record.c_str(),
                 std::string(kind).c_str(), std::strerror(errno));
}

std::string_view kind_of(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISLNK(mode)) return "a link";
    return "not a regular file";
}

// The record's bytes; nothing when there is none; an error text when what is there is no record.
std::expected<std::optional<std::string>, std::string> record_bytes(const fs::path& record) {
    // Non-blocking, so a FIFO under the name cannot hold the start; a link is not followed.
    int fd = ::open(record.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return std::optional<std::string>();
        if (errno == ELOOP) {
            set_aside(record, "a link");
            return std::unexpected(std::string("a link"));
        }
        struct stat st {};
        // Some things fail to open at all, a socket for instance, and lstat looks at the name
        // without following it. A regular file that cannot be opened, say for lack of permission,
        // stays where it is.
        if (::lstat(record.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) set_aside(record, kind_of(st.st_mode));
        return std::unexpected(std::string(std::strerror(errno)));
    }
    struct stat st {};
    // A folder and a FIFO both open for reading with these flags, so they are caught here. Asking
    // the descriptor rather than the path ties the answer to the very file that is read below.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        set_aside(record, kind_of(st.st_mode));
        return std::unexpected(std::string(kind_of(st.st_mode)));
    }
    std::string bytes;
    char buffer[1024];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Saved before close, which may overwrite errno.
            int error = errno;
            ::close(fd);
            return std::unexpected(std::string(std::strerror(error)));
        }
        if (n == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
        // Tested after each append of at most 1024 bytes: a record of exactly 4096 bytes passes,
        // one of 4097 is refused, and the string holds no more than 5120.
        if (bytes.size() > kMaxRecordBytes) {
            ::close(fd);
            return std::unexpected(std::string("longer than a record"));
        }
    }
    ::close(fd);
    return std::optional<std::string>(std::move(bytes));
}

std::optional<StartTrial> parse_record(const std::string& bytes) {
    // With exceptions switched off, broken text parses to a discarded value, which is not an
    // object, so it leaves by the same return as a valid array or number.
    json value = json::parse(bytes, nullptr, false);
    if (!value.is_object()) return std::nullopt;
    auto text = [&](const char* key) -> std::optional<std::string> {
        auto it = value.find(key);
        if (it == value.end() || !it->is_string()) return std::nullopt;
        return it->get<std::string>();
    };
    auto version = text("version"), previous = text("previous");
    auto unconfirmed = value.find("unconfirmed");
    auto confirmed = value.find("confirmed");
    if (!version || !previous || unconfirmed == value.end() || !unconfirmed->is_number_integer() ||
        confirmed == value.end() || !confirmed->is_boolean())
        return std::nullopt;
    // Read as 64 bits and checked before it is narrowed: 4294967297 cut to an int could pass as 1.
    // The accepted counts are 0, 1 and 2.
    const auto count = unconfirmed->get<std::int64_t>();
    if (count < 0 || count > kMaxUnconfirmedStarts) return std::nullopt;
    StartTrial trial{.version = *version,
                     .previous = *previous,
                     .unconfirmed = static_cast<int>(count),
                     .confirmed = confirmed->get<bool>()};
    // Both texts become folder names under the versions folder, so each must parse as a version.
    // An empty `previous` is allowed and means there is no version folder to go back to.
    if (!parse_version(trial.version) || (!trial.previous.empty() && !parse_version(trial.previous)))
        return std::nullopt;
    return trial;
}

// The newest real version folder older than `current`: the likeliest to have run the install.
std::string version_before(const fs::path& versions_folder, const std::string& current) {
    auto own = parse_version(current);
    std::string best;
    std::optional<Version> best_version;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(versions_folder, ec)) {
        std::string name = entry.path().filename().string();
        auto version = parse_version(name);
        // Compares parsed versions, not names. With 0.4.0 current and folders 0.2.0, 0.3.1 and
        // 0.5.0, the result is 0.3.1. If `current` does not parse or nothing older exists, it
        // stays empty.
        if (!version || !own || !is_newer(*own, *version) || entry.is_symlink(ec) || !entry.is_directory(ec))
            continue;
        if (!best_version || is_newer(*version, *best_version)) {
            best = name;
            best_version = version;
        }
    }
    return best;
}

}  // namespace

TrialRecord read_start_trial(const fs::path& versions_folder) {
    const fs::path record = versions_folder / kTrialFile;
    auto bytes = record_bytes(record);
    // The read worked and found no file, the one case that counts as having no trial. Read errors
    // and malformed text both end as unreadable, so damage is not mistaken for absence.
    if (bytes && !*bytes) return {.state = TrialRecord::State::none};
    std::optional<StartTrial> trial = bytes ? parse_record(**bytes) : std::nullopt;
    if (trial) return {.state = TrialRecord::State::record, .trial = *trial};
    std::fprintf(stderr,
                 "the start-trial record %s is not one (%s); the current version counts as on trial\n",
                 record.c_str(), bytes ? "malformed" : bytes.error().c_str());
    return {.state = TrialRecord::State::unreadable};
}

// For a damaged record the count starts at 1: the next counted start writes 2, and the one after
// that falls back. Reading may also move something aside, after which a second call finds no
// record, so a caller should base its whole decision on one result.
std::optional<StartTrial> trial_in_force(const fs::path& versions_folder) {
    TrialRecord read = read_start_trial(versions_folder);
    if (read.state == TrialRecord::State::record) return read.trial;
    if (read.state == TrialRecord::State::none) return std::nullopt;
    const std::string current = current_version_of(versions_folder);
    if (!parse_version(current)) return std::nullopt;
    // The safe side: one more start is allowed, and should it fail too the next one falls back.
    return StartTrial{.version = current,
                      .previous = version_before(versions_folder, current),
                      .unconfirmed = kMaxUnconfirmedStarts - 1};
}

std::expected<void, std::string> write_start_trial(const fs::path& versions_folder, const StartTrial& trial) {
    // parse_record requires these four keys with these types; a renamed or dropped one makes the
    // record unreadable at the next start.
    json value = {{"version", trial.version},
                  {"previous", trial.previous},
                  {"unconfirmed", trial.unconfirmed},
                  {"confirmed", trial.confirmed}};
    // On disk before the current link moves: a switch that outlives a power cut keeps its way back.
    if (auto written = platform::replace_file(versions_folder / kTrialFile, value.dump()); !written)
        return std::unexpected(platform::describe(written.error()));
    return {};
}

std::expected<void, std::string> begin_start_trial(const fs::path& versions_folder,
                                                   const std::string& version,
                                                   const fs::path& running_program) {
    StartTrial trial{.version = version};
    std::error_code ec;
    // On a first install the folder may not exist yet. A failure is not reported here but shows up
    // when the record cannot be written.
    fs::create_directories(versions_folder, ec);
    for (const auto& entry : fs::directory_iterator(versions_folder, ec)) {
        std::string name = entry.path().filename().string();
        // The version being installed is left out, so a reinstall cannot name itself as its own
        // way back. Running from the 0.3.1 folder while installing 0.4.0 gives `previous` 0.3.1; a
        // program outside the version folders matches none and leaves it empty.
        if (name != version && parse_version(name) && entry.is_directory(ec) && !entry.is_symlink(ec) &&
            lies_in(running_program, entry.path())) {
            trial.previous = name;
        }
    }
    return write_start_trial(versions_folder, trial);
}

std::optional<fs::path> installed_program_to_start(const fs::path& versions_folder,
                                                   const std::string& program) {
    const std::string current = current_version_of(versions_folder);
    auto trial = trial_in_force(versions_folder);
    // A record for another version than the current one has no say: its switch may not have
    // happened, or the fall-back has already been made. That start is not counted.
    if (trial && trial->version == current && !trial->confirmed) {
        // Tested before counting, so two starts are allowed: the first writes 1, the second writes
        // 2, and a third finds 2 and falls back.
        if (trial->unconfirmed >= kMaxUnconfirmedStarts) {
            fall_back(versions_folder, *trial);
            return program_in(versions_folder, trial->previous, program);
        }
        ++trial->unconfirmed;
        // A start that cannot be counted could be one too many: the previous version runs instead.
        if (auto counted = write_start_trial(versions_folder, *trial); !counted) {
            std::fprintf(stderr, "%s\n", counted.error().c_str());
            return program_in(versions_folder, trial->previous, program);
        }
    }
    auto installed = current_program(versions_folder, program);
    if (!installed) return std::nullopt;
    return *installed;
}

void confirm_start(const fs::path& versions_folder, const fs::path& running_program) {
    auto trial = trial_in_force(versions_folder);
    // The running program must lie in the folder of the version on trial. Otherwise an older
    // version, started after a fall-back, would confirm the one that failed. A record already
    // confirmed is not rewritten.
    if (!trial || trial->confirmed || !lies_in(running_program, versions_folder / trial->version)) return;
    trial->confirmed = true;
    trial->unconfirmed = 0;
    if (auto written = write_start_trial(versions_folder, *trial); !written) {
        std::fprintf(stderr, "%s\n", written.error().c_str());
    }
}

bool was_given_up(const fs::path& versions_folder, const std::string& version) {
    // The count rises before a start runs, so during the second start this already says yes until
    // confirm_start clears it. An unreadable record counts as 1 and therefore says no.
    auto trial = trial_in_force(versions_folder);
    return trial && trial->version == version && !trial->confirmed &&
           trial->unconfirmed >= kMaxUnconfirmedStarts;
}

}  // namespace kestrow::updater
