#pragma once
// A newly installed version is on trial until its interface confirms a start. Each start of it is
// counted before it runs; once it has failed to come up kMaxUnconfirmedStarts times in a row, the
// next start puts back the version that ran the install and runs that instead, and the feed's offer
// of the failed version is no longer taken. The pending-update marker, which the failed version
// never judged, then leads the older version's interface to the update-failure screen.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace kestrow::updater {

inline constexpr int kMaxUnconfirmedStarts = 2;

struct StartTrial {
    std::string version;   // the installed version on trial
    std::string previous;  // the version folder that ran the install; empty for a program outside it
    int unconfirmed = 0;   // starts counted that have not come up
    bool confirmed = false;
};

// What the versions folder holds under the record's name. The record is read as untrusted input: a
// folder, a link or a FIFO there is set aside (with a line on standard error), and whatever is not a
// well-formed record is `unreadable`.
struct TrialRecord {
    enum class State { none, record, unreadable } state = State::none;
    StartTrial trial;  // for `record`
};
TrialRecord read_start_trial(const std::filesystem::path& versions_folder);

// The trial a start goes by: the record's, or for an unreadable one the current version's, on trial
// with one start left before it gives way to the newest version folder older than it.
std::optional<StartTrial> trial_in_force(const std::filesystem::path& versions_folder);

// Replaces the record whole (platform/file_replace.h).
std::expected<void, std::string> write_start_trial(const std::filesystem::path& versions_folder,
                                                   const StartTrial& trial);

// Before `version` is switched on: the trial begins, with the running program's version folder (if
// it runs from one) to fall back to.
std::expected<void, std::string> begin_start_trial(const std::filesystem::path& versions_folder,
                                                   const std::string& version,
                                                   const std::filesystem::path& running_program);

// The installed program a start should run: the current version's, with this attempt counted while
// it is on trial, or after too many failed attempts the previous version's, switched back to. Nothing
// when no installed program is to run (the previous one lies outside the versions folder).
std::optional<std::filesystem::path> installed_program_to_start(const std::filesystem::path& versions_folder,
                                                                const std::string& program);

// The interface of `running_program` confirmed its start: when that is the version on trial, it has
// come up and is never given up on.
void confirm_start(const std::filesystem::path& versions_folder,
                   const std::filesystem::path& running_program);

// Whether `version` failed to come up and was given up on; its offer is not installed again.
bool was_given_up(const std::filesystem::path& versions_folder, const std::string& version);

}  // namespace kestrow::updater
