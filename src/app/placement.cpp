/*
 * Works out where the main window goes and formats the log lines that describe it.
 * final_window_rect is the entry point: it hands a usable saved rectangle to
 * clamp_window_to_monitors, which picks the work area the window overlaps most and fits it in
 * there, or else centres a default size on the first area. inner_size_for then turns the outer
 * rectangle into the inner size to request. The functions hold no state, and the line builders
 * only format the values passed in.
 */
#include "app/placement.h"

#include <fmt/format.h>

#include <algorithm>

namespace kestrow {

namespace {
constexpr const char* kShellName = "gtk";

// Length shared by two ranges, or 0 when they are apart: 0 to 1200 and 1000 to 2920 share 200. The
// 64-bit parameters keep the sums of 32-bit coordinates from overflowing.
std::int64_t overlap_1d(std::int64_t a0, std::int64_t a_len, std::int64_t b0, std::int64_t b_len) {
    return std::max<std::int64_t>(0, std::min(a0 + a_len, b0 + b_len) - std::max(a0, b0));
}
const char* flag(bool b) { return b ? "true" : "false"; }
}  // namespace

Rect default_window_rect() { return {0, 0, kDefaultWindowWidth, kDefaultWindowHeight}; }

// Without areas there is nothing to fit to, so the rectangle comes back unchanged.
Rect clamp_window_to_monitors(const Rect& r, const std::vector<Rect>& areas) {
    if (areas.empty()) return r;
    auto overlap = [&](const Rect& a) -> std::uint64_t {
        return static_cast<std::uint64_t>(overlap_1d(r.x, r.width, a.x, a.width)) *
               static_cast<std::uint64_t>(overlap_1d(r.y, r.height, a.y, a.height));
    };
    const Rect* best = &areas.front();
    std::uint64_t best_overlap = overlap(*best);
    for (std::size_t i = 1; i < areas.size(); ++i) {
        std::uint64_t o = overlap(areas[i]);
        // The strict comparison keeps the earlier area on a tie, and the first area when the
        // window overlaps none.
        if (o > best_overlap) {
            best = &areas[i];
            best_overlap = o;
        }
    }
    const Rect& b = *best;
    std::uint64_t area =
        static_cast<std::uint64_t>(std::max(0, r.width)) * static_cast<std::uint64_t>(std::max(0, r.height));
    auto right = [](const Rect& q) { return static_cast<std::int64_t>(q.x) + q.width; };
    auto bottom = [](const Rect& q) { return static_cast<std::int64_t>(q.y) + q.height; };
    if (area > 0 && static_cast<double>(best_overlap) >= 0.5 * static_cast<double>(area) && r.x >= b.x &&
        r.y >= b.y && right(r) <= right(b) && bottom(r) <= bottom(b)) {
        return r;
    }
    // The size is cut first because the right and bottom limits depend on it. In a 1920x1040 area
    // at (0, 0), a 1200x800 window at (1500, 900) keeps its size and moves to (720, 240).
    std::int32_t width = std::min(r.width, b.width);
    std::int32_t height = std::min(r.height, b.height);
    std::int32_t x = r.x < b.x ? b.x : std::min(r.x, std::max(b.x, b.x + b.width - width));
    std::int32_t y = r.y < b.y ? b.y : std::min(r.y, std::max(b.y, b.y + b.height - height));
    return {x, y, width, height};
}

// The flag tells whether the saved rectangle was used, not whether one was passed: it is false for
// a saved rectangle without a positive width and height, and when there are no areas.
FinalPlacement final_window_rect(const std::optional<Rect>& saved, const std::vector<Rect>& areas) {
    if (areas.empty()) return {default_window_rect(), false};
    if (saved && saved->width > 0 && saved->height > 0)
        return {clamp_window_to_monitors(*saved, areas), true};
    const Rect& a = areas.front();
    std::int32_t width = std::min(a.width, kDefaultWindowWidth);
    std::int32_t height = std::min(a.height, kDefaultWindowHeight);
    // Centres within the area, whose origin need not be (0, 0): in 1920x1040 at (0, 0), the
    // default 1200x800 lands at (360, 120).
    return {{a.x + (a.width - width) / 2, a.y + (a.height - height) / 2, width, height}, false};
}

std::pair<std::int32_t, std::int32_t> inner_size_for(const Rect& f, std::int32_t frame_w,
                                                     std::int32_t frame_h) {
    // The frame is subtracted only when both of its measures are positive; otherwise the outer
    // size is used whole. With a frame of 10 by 37, 1200x800 gives 1190x763. Results stop at 0.
    if (frame_w > 0 && frame_h > 0) return {std::max(0, f.width - frame_w), std::max(0, f.height - frame_h)};
    return {std::max(0, f.width), std::max(0, f.height)};
}

std::string rect_debug(const Rect& r) {
    // Doubled braces are how fmt writes a literal brace.
    return fmt::format("Rect {{ x: {}, y: {}, width: {}, height: {} }}", r.x, r.y, r.width, r.height);
}

std::string scale_text(double scale) { return fmt::format("{}", scale); }

// The arguments are matched to the placeholders by position, so both must change together;
// kShellName fills the label in front of "_work_area".
std::string monitor_line(const MonitorInfo& m, const Rect& c) {
    return fmt::format(
        "[WSP startup] monitor full=({}, {}) {}x{} scale={} | {}_work_area=({}, {}) {}x{} | "
        "corrected_work_area=({}, {}) {}x{}",
        m.x, m.y, m.width, m.height, scale_text(m.scale), kShellName, m.work_area.x, m.work_area.y,
        m.work_area.width, m.work_area.height, c.x, c.y, c.width, c.height);
}

std::string startup_line(const std::optional<Rect>& saved, bool has_saved_geometry, bool maximized,
                         const Rect& f) {
    std::string s = saved ? "Some(" + rect_debug(*saved) + ")" : "None";
    return fmt::format(
        "[WSP startup] saved_bounds={} | has_saved_geometry={} | maximized={} | FINAL applied_bounds=({}, "
        "{}) {}x{}",
        s, flag(has_saved_geometry), flag(maximized), f.x, f.y, f.width, f.height);
}

std::string post_show_line(const PostShowReadings& r, std::int32_t frame_w, std::int32_t frame_h,
                           const Rect& f) {
    // Position and size are both needed for the comparison, so if either is absent the line
    // reports which read succeeded instead.
    if (!r.outer_position || !r.outer_size) {
        return fmt::format("[WSP post-show] outer_position/size read FAILED: pos_ok={} outer_size_ok={}",
                           flag(r.outer_position.has_value()), flag(r.outer_size.has_value()));
    }
    // A missing inner size does not stop the line; it shows as -1x-1. The bottom edge at the end
    // is summed in 64 bits: y 120 and height 800 give 920.
    auto inner = r.inner_size.value_or(std::pair<std::int32_t, std::int32_t>{-1, -1});
    return fmt::format(
        "[WSP post-show] outer_position=({}, {}) outer_size={}x{} inner_size={}x{} frame_w={} frame_h={} | "
        "expected outer_size == FINAL applied_bounds=({}, {}) {}x{} (outer bottom {} must clear work area)",
        r.outer_position->first, r.outer_position->second, r.outer_size->first, r.outer_size->second,
        inner.first, inner.second, frame_w, frame_h, f.x, f.y, f.width, f.height,
        static_cast<std::int64_t>(r.outer_position->second) + r.outer_size->second);
}

}  // namespace kestrow
