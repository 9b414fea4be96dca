#pragma once
// Main-window placement: pure arithmetic over rectangles in physical pixels, and the diagnostic
// lines that setup writes to standard error.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrow {

struct Rect {
    std::int32_t x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;
};

struct MonitorInfo {
    std::int32_t x = 0, y = 0;
    std::uint32_t width = 0, height = 0;
    double scale = 1.0;
    Rect work_area;  // as the shell computed it
};

inline constexpr std::int32_t kDefaultWindowWidth = 1200;
inline constexpr std::int32_t kDefaultWindowHeight = 800;

Rect default_window_rect();
Rect clamp_window_to_monitors(const Rect& r, const std::vector<Rect>& areas);

struct FinalPlacement {
    Rect rect;
    bool has_saved_geometry = false;
};
// The rectangle setup applies, from the window's rectangle after restoring (if readable).
FinalPlacement final_window_rect(const std::optional<Rect>& saved, const std::vector<Rect>& areas);

// The inner size to set so that the outer rectangle equals `final_rect`.
std::pair<std::int32_t, std::int32_t> inner_size_for(const Rect& final_rect, std::int32_t frame_w,
                                                     std::int32_t frame_h);

std::string rect_debug(const Rect& r);  // Rect { x: 10, y: 20, width: 1200, height: 800 }
std::string scale_text(double scale);   // 1, 1.25, 1.5

std::string monitor_line(const MonitorInfo& m, const Rect& corrected);
std::string startup_line(const std::optional<Rect>& saved, bool has_saved_geometry, bool maximized,
                         const Rect& final_rect);
struct PostShowReadings {
    std::optional<std::pair<std::int32_t, std::int32_t>> outer_position;
    std::optional<std::pair<std::int32_t, std::int32_t>> outer_size;
    std::optional<std::pair<std::int32_t, std::int32_t>> inner_size;
};
std::string post_show_line(const PostShowReadings& r, std::int32_t frame_w, std::int32_t frame_h,
                           const Rect& final_rect);

}  // namespace kestrow
