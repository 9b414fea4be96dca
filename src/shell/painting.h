#pragma once

#include <filesystem>

namespace kestrow::shell {

// True when `dri_folder` holds no GPU render node, so that any GL the web process gets is Mesa's
// software rasteriser.
bool gl_is_software_only(const std::filesystem::path& dri_folder);

// Has the web processes paint on the CPU when the machine has no GPU. Call before the first web
// view is made, since the web processes take the setting from the environment they start with, and
// before other threads may read the environment.
void prefer_cpu_painting_without_gpu();

}  // namespace kestrow::shell
