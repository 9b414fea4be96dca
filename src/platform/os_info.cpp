/*
 * Reports the kernel's release and machine strings; both stay "unknown" if uname fails.
 */
#include "platform/os_info.h"

#include <sys/utsname.h>

namespace kestrow::platform {

OsInfo os_info() {
    OsInfo info{"linux", "unknown", "unknown"};
    utsname u{};
    if (uname(&u) == 0) {
        info.version = u.release;
        info.arch = u.machine;
    }
    return info;
}

}  // namespace kestrow::platform
