#pragma once
// Which program a start runs: a plain start of an older program hands over to a newer installed
// update, and a version on trial that keeps failing to come up gives way to the one before it.

#include <filesystem>
#include <optional>
#include <string_view>

namespace kestrow::updater {

// What a restart should start: the installed program a start runs (the current version's `running`
// program, or after failed starts the previous version's), else `running` itself.
std::filesystem::path program_to_restart(const std::filesystem::path& data_folder,
                                         const std::filesystem::path& running);

// Whether a plain start hands over: the current version's `running` program is newer than
// `running_version` (so an older install or the program itself is never started). Counts nothing.
std::optional<std::filesystem::path> newer_installed_program(const std::filesystem::path& data_folder,
                                                             const std::filesystem::path& running,
                                                             std::string_view running_version);

// Replaces the process with the installed program a start should run, when the current version is
// newer than `running_version`; returns (having said why on standard error) when this program is the
// one to run or the other could not be started.
void hand_over_to_installed_update(std::string_view running_version);

// The running program's interface confirmed its start (see start_trial.h).
void confirm_this_start();

}  // namespace kestrow::updater
