/*
 * Lets a start or restart run the program in the versions folder in place of the running one. A
 * hand-over is decided in two steps: newer_installed_program compares the version named by the
 * current link with the running one, and only then does installed_program_to_start choose what is
 * started. Without a data folder or a usable installed program, the running program stays the one
 * to use.
 */
#include "updater/hand_over.h"

#include <cstdio>
#include <system_error>

#include "platform/known_folders.h"
#include "platform/process_control.h"
#include "updater/install.h"
#include "updater/manifest.h"
#include "updater/start_trial.h"

namespace kestrow::updater {

namespace fs = std::filesystem;

fs::path program_to_restart(const fs::path& data_folder, const fs::path& running) {
    if (data_folder.empty()) return running;
    auto installed = installed_program_to_start(versions_folder_in(data_folder), running.filename().string());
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
    // Text that does not parse as a version on either side means no hand-over, so a link to an
    // oddly named folder leaves this program running.
    if (!installed || !own || !is_newer(*installed, *own)) return std::nullopt;
    auto program = current_program(versions, running.filename().string());
    if (!program || fs::equivalent(*program, running, ec)) return std::nullopt;
    return *program;
}

void hand_over_to_installed_update(std::string_view running_version) {
    auto data_folder = platform::application_data_folder();
    if (!data_folder) return;
    const fs::path running = platform::running_program();
    if (!newer_installed_program(*data_folder, running, running_version)) return;
    // The program to start may differ from the one just compared, since failed starts can bring
    // back the previous version, so sameness is checked again.
    auto program = installed_program_to_start(versions_folder_in(*data_folder), running.filename().string());
    std::error_code ec;
    if (!program || fs::equivalent(*program, running, ec)) return;
    std::string why = platform::restart_process(*program);
    std::fprintf(stderr, "starting the installed update failed, running this version: %s\n", why.c_str());
}

void confirm_this_start() {
    auto data_folder = platform::application_data_folder();
    if (!data_folder) return;
    confirm_start(versions_folder_in(*data_folder), platform::running_program());
}

}  // namespace kestrow::updater
