#include "platform/process_control.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace kestrow::platform {

namespace {
std::vector<char*>& saved_argv() {
    static std::vector<char*> argv;
    return argv;
}
}  // namespace

void remember_arguments(int argc, char** argv) {
    auto& saved = saved_argv();
    saved.assign(argv, argv + argc);
    saved.push_back(nullptr);
}

void exit_process(int code) {
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(code);
}

std::string restart_process() {
    auto& argv = saved_argv();
    if (argv.empty()) return "the program's arguments were not recorded";
    std::fflush(stdout);
    std::fflush(stderr);
    execv("/proc/self/exe", argv.data());
    return std::string("restart failed: ") + std::strerror(errno);
}

}  // namespace kestrow::platform
