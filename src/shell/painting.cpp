#include "shell/painting.h"

#include <glib.h>

#include <system_error>

namespace kestrow::shell {

namespace fs = std::filesystem;

bool gl_is_software_only(const fs::path& dri_folder) {
    std::error_code error;
    for (fs::directory_iterator it(dri_folder, error), end; !error && it != end; it.increment(error)) {
        if (it->path().filename().string().starts_with("renderD")) return false;
    }
    return true;
}

void prefer_cpu_painting_without_gpu() {
    // Painting through a software GL is several times slower than painting on the CPU: the first
    // frame of a list of tasks took about a second instead of a tenth of one. A value the user set
    // is kept.
    if (gl_is_software_only("/dev/dri")) g_setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", FALSE);
}

}  // namespace kestrow::shell
