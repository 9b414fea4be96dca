// The test program: the desktop program's own run, with the test seams a browser-automation run
// needs (WebDriver may drive it when started with --automation; a bare echo handler for the bridge
// benchmark). Built under tests/ only; it never ships. Built a second time with KESTROW_TEST_CHANNEL,
// it stands for a host of another release channel.
#include <cstring>

#include "app/host/run.h"
#include "platform/process_control.h"

int main(int argc, char** argv) {
    kestrow::platform::remember_arguments(argc, argv);
    kestrow::shell::ShellOptions options;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--automation") == 0) options.allow_automation = true;
    }
    options.echo_handler = true;
#ifdef KESTROW_TEST_CHANNEL
    options.compiled_channel = KESTROW_TEST_CHANNEL;
#endif
    kestrow::run(options);
    return 0;
}
