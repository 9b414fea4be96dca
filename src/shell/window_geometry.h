#pragma once
// Window and monitor operations by label, in physical pixels, for setup's placement. GTK thread
// only. Every read can fail (nullopt); writes report success but callers may ignore it.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/placement.h"

namespace kestrow::shell {

using Size = std::pair<std::int32_t, std::int32_t>;

// Object data set on a window whose remembered state asked for maximizing before it was shown.
inline constexpr const char* kMaximizeRequested = "kestrow-maximize-requested";

std::vector<MonitorInfo> list_monitors();
// The work area of the monitor nearest to the physical point, as the windowing system reports it.
std::optional<Rect> work_area_near(std::int32_t x, std::int32_t y);

bool window_exists(const std::string& label);
std::optional<Size> outer_position(const std::string& label);
std::optional<Size> outer_size(const std::string& label);
std::optional<Size> inner_size(const std::string& label);
std::optional<bool> is_maximized(const std::string& label);
bool set_outer_position(const std::string& label, std::int32_t x, std::int32_t y);
bool set_inner_size(const std::string& label, std::int32_t width, std::int32_t height);
bool show_window(const std::string& label);

}  // namespace kestrow::shell
