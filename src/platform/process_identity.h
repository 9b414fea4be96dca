#pragma once
// Who this process is, in a form that another process cannot share: a process id is reused
// once its process has ended, so the kernel's start time of the process and the id of the boot
// are taken with it.
#include <cstdint>
#include <string>

namespace kestrow::platform {

struct ProcessIdentity {
    std::int64_t pid = 0;
    // Clock ticks after boot at which the process started; 0 when it could not be read.
    std::uint64_t start_ticks = 0;
    // The kernel's random id of the current boot; empty when it could not be read.
    std::string boot_id;

    bool operator==(const ProcessIdentity&) const = default;
};

// Read once; exec keeps the process, so a program restarted in place stays the same process.
const ProcessIdentity& current_process_identity();

// The start time from the text of /proc/<pid>/stat, or 0 when the text is not of that form.
std::uint64_t start_ticks_from_stat(const std::string& stat);

}  // namespace kestrow::platform
