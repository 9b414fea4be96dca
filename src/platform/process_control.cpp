/*
 * Ends the process or replaces it in place. restart_process depends on remember_arguments having
 * stored argv first.
 */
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
    // Only the pointers are copied, so the strings must outlive the restart, as main's arguments
    // do. The final null is what execv needs to find the end.
    auto& saved = saved_argv();
    saved.assign(argv, argv + argc);
    saved.push_back(nullptr);
}

void exit_process(int code) {
    // _Exit runs no destructors or exit handlers and need not flush, so buffered output is written
    // first.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(code);
}

std::string restart_process(const std::filesystem::path& program) {
    auto& argv = saved_argv();
    if (argv.empty()) return "the program's arguments were not recorded";
    // execv discards unwritten buffers along with the old program.
    std::fflush(stdout);
    std::fflush(stderr);
    execv(program.c_str(), argv.data());
    return std::string("restart failed: ") + std::strerror(errno);
}

std::filesystem::path running_program() {
    std::error_code ec;
    auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path("/proc/self/exe") : path;
}

}  // namespace kestrow::platform
