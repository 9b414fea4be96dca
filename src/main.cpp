// The process entry of the desktop program.
#include <cstdio>

#include "host/run.h"
#include "platform/known_folders.h"
#include "platform/process_control.h"
#include "updater/install.h"

namespace {

// An installed update runs from the versions folder; a start from the menu or a launcher still
// names this program, so it hands over to the newer version before anything opens the database.
void hand_over_to_installed_update() {
    auto data_folder = kestrow::platform::application_data_folder();
    if (!data_folder) return;
    auto program = kestrow::updater::newer_installed_program(
        *data_folder, kestrow::platform::running_program(), KESTROW_APP_VERSION);
    if (!program) return;
    std::string why = kestrow::platform::restart_process(*program);
    std::fprintf(stderr, "starting the installed update failed, running this version: %s\n", why.c_str());
}

int app_main(int argc, char** argv) {
    kestrow::platform::remember_arguments(argc, argv);
    hand_over_to_installed_update();
    kestrow::run();
    return 0;
}

}  // namespace

int main(int argc, char** argv) { return app_main(argc, argv); }
