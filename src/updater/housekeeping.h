#pragma once
// Keeps what the updater leaves in the data folder from growing without end: installed versions that
// nothing can still need, and what a download or install cut short (a kill, a lost connection) left.

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace kestrow::updater {

// An exclusive hold on the downloads folder while a package is downloaded and installed, released on
// destruction. Leftovers are tidied only under it, so a download or install under way in this or
// another process is never taken for one.
class UpdateLock {
public:
    enum class Wait { until_free, not_at_all };
    static std::expected<UpdateLock, std::string> take(const std::filesystem::path& data_folder, Wait wait);

    UpdateLock(UpdateLock&& other) noexcept;
    UpdateLock& operator=(UpdateLock&&) = delete;
    UpdateLock(const UpdateLock&) = delete;
    ~UpdateLock();

private:
    explicit UpdateLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

// Removes the downloads and the temporary entries of the versions folder that the updater names
// (never anything else). Call with the lock held. Returns a text for each removal that failed.
std::vector<std::string> remove_unfinished_updates(const std::filesystem::path& data_folder);

// What a finished install keeps: the version just installed and the one that was running when it
// began (a failed update falls back to it).
struct KeptVersions {
    std::string installed;
    std::string running_version;
    std::filesystem::path running_program;
};

// Whether `file`, links resolved, lies in `folder`.
bool lies_in(const std::filesystem::path& file, const std::filesystem::path& folder);

// Removes every other version folder, never the current link's nor the one the running program lies
// in. Returns a text for each removal that failed.
std::vector<std::string> remove_superseded_versions(const std::filesystem::path& versions_folder,
                                                    const KeptVersions& kept);

// At the program's start: tidies unfinished updates unless one is under way; failures go to
// standard error, since logging has not started yet.
void tidy_unfinished_updates_at_start();

}  // namespace kestrow::updater
