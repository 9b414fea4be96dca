#pragma once
// What the OS information service answers: platform name, kernel version, architecture.
#include <string>

namespace kestrow::platform {

struct OsInfo {
    std::string platform;  // "linux"
    std::string version;   // the kernel release, e.g. "6.1.0-18-amd64"
    std::string arch;      // "x86_64", "aarch64"
};

OsInfo os_info();

}  // namespace kestrow::platform
