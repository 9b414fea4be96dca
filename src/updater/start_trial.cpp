#include "updater/start_trial.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <system_error>

#include "updater/housekeeping.h"
#include "updater/install.h"
#include "updater/manifest.h"

namespace kestrow::updater {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr std::string_view kTrialFile = "start-trial.json";

std::string current_version_of(const fs::path& versions_folder) {
    std::error_code ec;
    return fs::read_symlink(versions_folder / kCurrentLink, ec).filename().string();
}

std::optional<fs::path> program_in(const fs::path& versions_folder, const std::string& version,
                                   const std::string& program) {
    if (version.empty()) return std::nullopt;
    fs::path candidate = versions_folder / version / program;
    if (::access(candidate.c_str(), X_OK) != 0) return std::nullopt;
    return candidate;
}

// Back to the version that ran the install, or to none when that ran from outside the folder.
void fall_back(const fs::path& versions_folder, const StartTrial& trial) {
    std::fprintf(stderr, "the installed version %s did not come up %d times; running the one before it\n",
                 trial.version.c_str(), trial.unconfirmed);
    auto switched = trial.previous.empty() ? remove_current_link(versions_folder)
                                           : switch_current_link(versions_folder, trial.previous);
    if (!switched) std::fprintf(stderr, "%s\n", switched.error().c_str());
}

}  // namespace

std::optional<StartTrial> read_start_trial(const fs::path& versions_folder) {
    std::ifstream in(versions_folder / kTrialFile);
    if (!in) return std::nullopt;
    json value = json::parse(in, nullptr, false);
    if (!value.is_object()) return std::nullopt;
    StartTrial trial;
    auto text = [&](const char* key) {
        return value.contains(key) && value[key].is_string() ? value[key].get<std::string>() : std::string();
    };
    trial.version = text("version");
    trial.previous = text("previous");
    if (value.contains("unconfirmed") && value["unconfirmed"].is_number_integer())
        trial.unconfirmed = value["unconfirmed"].get<int>();
    trial.confirmed = value.contains("confirmed") && value["confirmed"] == true;
    if (!parse_version(trial.version) || (!trial.previous.empty() && !parse_version(trial.previous)))
        return std::nullopt;
    return trial;
}

std::expected<void, std::string> write_start_trial(const fs::path& versions_folder, const StartTrial& trial) {
    json value = {{"version", trial.version},
                  {"previous", trial.previous},
                  {"unconfirmed", trial.unconfirmed},
                  {"confirmed", trial.confirmed}};
    const std::string text = value.dump();
    const fs::path target = versions_folder / kTrialFile;
    const fs::path temporary = target.string() + ".tmp";
    auto failed = [](const fs::path& path, int error) {
        return std::unexpected(fmt::format("could not write {}: {}", path.string(), std::strerror(error)));
    };
    // On disk before the current link moves: a switch that outlives a power cut keeps its way back.
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return failed(temporary, errno);
    bool written =
        ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
    int error = errno;
    ::close(fd);
    if (!written) return failed(temporary, error);
    if (::rename(temporary.c_str(), target.c_str()) != 0) return failed(target, errno);
    int folder = ::open(versions_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return failed(versions_folder, errno);
    written = ::fsync(folder) == 0;
    error = errno;
    ::close(folder);
    if (!written) return failed(versions_folder, error);
    return {};
}

std::expected<void, std::string> begin_start_trial(const fs::path& versions_folder,
                                                   const std::string& version,
                                                   const fs::path& running_program) {
    StartTrial trial{.version = version};
    std::error_code ec;
    fs::create_directories(versions_folder, ec);
    for (const auto& entry : fs::directory_iterator(versions_folder, ec)) {
        std::string name = entry.path().filename().string();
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
    auto trial = read_start_trial(versions_folder);
    if (trial && trial->version == current && !trial->confirmed) {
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
    auto trial = read_start_trial(versions_folder);
    if (!trial || trial->confirmed || !lies_in(running_program, versions_folder / trial->version)) return;
    trial->confirmed = true;
    trial->unconfirmed = 0;
    if (auto written = write_start_trial(versions_folder, *trial); !written) {
        std::fprintf(stderr, "%s\n", written.error().c_str());
    }
}

bool was_given_up(const fs::path& versions_folder, const std::string& version) {
    auto trial = read_start_trial(versions_folder);
    return trial && trial->version == version && !trial->confirmed &&
           trial->unconfirmed >= kMaxUnconfirmedStarts;
}

}  // namespace kestrow::updater
