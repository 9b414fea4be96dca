// The process entry of the desktop program.
#include "host/run.h"
#include "platform/process_control.h"

namespace {

int app_main(int argc, char** argv) {
    kestrow::platform::remember_arguments(argc, argv);
    kestrow::run();
    return 0;
}

}  // namespace

int main(int argc, char** argv) { return app_main(argc, argv); }
