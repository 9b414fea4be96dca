// The process entry of the desktop program.
#include "host/run.h"
#include "platform/process_control.h"
#include "updater/hand_over.h"
#include "updater/housekeeping.h"

namespace {

int app_main(int argc, char** argv) {
    kestrow::platform::remember_arguments(argc, argv);
    // An installed update runs from the versions folder; a start from the menu or a launcher still
    // names this program, so it hands over before anything opens the database.
    kestrow::updater::hand_over_to_installed_update(KESTROW_APP_VERSION);
    kestrow::updater::tidy_unfinished_updates_at_start();
    kestrow::run();
    return 0;
}

}  // namespace

int main(int argc, char** argv) { return app_main(argc, argv); }
