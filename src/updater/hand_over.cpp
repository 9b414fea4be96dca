#include "updater/hand_over.h"

#include <cstdio>

#include "platform/known_folders.h"
#include "platform/process_control.h"
#include "updater/install.h"

namespace kestrow::updater {

void hand_over_to_installed_update(std::string_view running_version) {
    auto data_folder = platform::application_data_folder();
    if (!data_folder) return;
    auto program = newer_installed_program(*data_folder, platform::running_program(), running_version);
    if (!program) return;
    std::string why = platform::restart_process(*program);
    std::fprintf(stderr, "starting the installed update failed, running this version: %s\n", why.c_str());
}

}  // namespace kestrow::updater
