#pragma once
// Ending and restarting the process on the interface's request.
#include <filesystem>
#include <string>

namespace kestrow::platform {

// Ends the process with `code` (after the caller stopped its workers).
[[noreturn]] void exit_process(int code);

// Replaces the process with a fresh start of `program` with the same arguments. Returns only when
// that fails, with the reason.
std::string restart_process(const std::filesystem::path& program);

// The running program's file.
std::filesystem::path running_program();

// Remembers argv for restart_process; called once from main.
void remember_arguments(int argc, char** argv);

}  // namespace kestrow::platform
