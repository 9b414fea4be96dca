/*
 * Reads and changes window and monitor geometry in physical pixels, while GTK and GDK count in
 * logical ones: results are multiplied by the integer scale factor and inputs divided by it.
 * Windows are looked up by label on every call, and an unknown label gives nullopt or false, so
 * callers need not ask window_exists first. The functions call GTK directly and so belong on the
 * GTK thread.
 */
#include "shell/window_geometry.h"

#include <gtk/gtk.h>

#include "shell/windows.h"

namespace kestrow::shell {

namespace {

// At least 1, since the setters divide by it.
int scale_of(GtkWindow* w) { return std::max(1, gtk_widget_get_scale_factor(GTK_WIDGET(w))); }

Rect scaled(const GdkRectangle& r, int scale) {
    return {r.x * scale, r.y * scale, r.width * scale, r.height * scale};
}

}  // namespace

std::vector<MonitorInfo> list_monitors() {
    std::vector<MonitorInfo> out;
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr) return out;
    int n = gdk_display_get_n_monitors(display);
    for (int i = 0; i < n; ++i) {
        GdkMonitor* m = gdk_display_get_monitor(display, i);
        if (m == nullptr) continue;
        int scale = std::max(1, gdk_monitor_get_scale_factor(m));
        GdkRectangle geometry, work;
        gdk_monitor_get_geometry(m, &geometry);
        gdk_monitor_get_workarea(m, &work);
        MonitorInfo info;
        info.x = geometry.x * scale;
        info.y = geometry.y * scale;
        // Clamped at zero before the cast, as a negative value would wrap to a huge unsigned one.
        // A monitor of 1920 by 1080 at scale 2 is listed as 3840 by 2160.
        info.width = static_cast<std::uint32_t>(std::max(0, geometry.width * scale));
        info.height = static_cast<std::uint32_t>(std::max(0, geometry.height * scale));
        info.scale = scale;
        info.work_area = scaled(work, scale);
        out.push_back(info);
    }
    return out;
}

// Divides the point by each monitor's own scale and takes the first monitor that then contains it.
// With one 1920 by 1080 monitor at the origin and scale 2, the point (3000, 500) becomes (1500,
// 250) and matches.
std::optional<Rect> work_area_near(std::int32_t x, std::int32_t y) {
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr) return std::nullopt;
    // Physical to logical: try the point as it is first (scale 1), then each monitor's scale.
    int n = gdk_display_get_n_monitors(display);
    for (int i = 0; i < n; ++i) {
        GdkMonitor* m = gdk_display_get_monitor(display, i);
        int scale = std::max(1, gdk_monitor_get_scale_factor(m));
        GdkRectangle g;
        gdk_monitor_get_geometry(m, &g);
        int lx = x / scale, ly = y / scale;
        // Right and bottom edges are exclusive, so a point on the border of two adjoining monitors
        // falls in only one.
        if (lx >= g.x && lx < g.x + g.width && ly >= g.y && ly < g.y + g.height) {
            GdkRectangle work;
            gdk_monitor_get_workarea(m, &work);
            return scaled(work, scale);
        }
    }
    // For a point on no monitor, such as a position kept from a screen since unplugged, GDK picks
    // the nearest one.
    GdkMonitor* nearest = gdk_display_get_monitor_at_point(display, x, y);
    if (nearest == nullptr) return std::nullopt;
    GdkRectangle work;
    gdk_monitor_get_workarea(nearest, &work);
    return scaled(work, std::max(1, gdk_monitor_get_scale_factor(nearest)));
}

bool window_exists(const std::string& label) { return window_by_label(label) != nullptr; }

// The returned Size holds x and then y. Frame extents include the window manager's decorations but
// need a mapped window; before that GTK's own idea of the position is used.
std::optional<Size> outer_position(const std::string& label) {
    GtkWindow* w = window_by_label(label);
    if (w == nullptr) return std::nullopt;
    int s = scale_of(w);
    if (GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(w));
        gw != nullptr && gtk_widget_get_mapped(GTK_WIDGET(w))) {
        GdkRectangle frame;
        gdk_window_get_frame_extents(gw, &frame);
        return Size{frame.x * s, frame.y * s};
    }
    int x = 0, y = 0;
    gtk_window_get_position(w, &x, &y);
    return Size{x * s, y * s};
}

// Includes the decorations once the window is mapped; until then it equals inner_size.
std::optional<Size> outer_size(const std::string& label) {
    GtkWindow* w = window_by_label(label);
    if (w == nullptr) return std::nullopt;
    int s = scale_of(w);
    if (GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(w));
        gw != nullptr && gtk_widget_get_mapped(GTK_WIDGET(w))) {
        GdkRectangle frame;
        gdk_window_get_frame_extents(gw, &frame);
        return Size{frame.width * s, frame.height * s};
    }
    int width = 0, height = 0;
    gtk_window_get_size(w, &width, &height);
    return Size{width * s, height * s};
}

std::optional<Size> inner_size(const std::string& label) {
    GtkWindow* w = window_by_label(label);
    if (w == nullptr) return std::nullopt;
    int s = scale_of(w);
    int width = 0, height = 0;
    gtk_window_get_size(w, &width, &height);
    return Size{width * s, height * s};
}

std::optional<bool> is_maximized(const std::string& label) {
    GtkWindow* w = window_by_label(label);
    if (w == nullptr) return std::nullopt;
    if (gtk_window_is_maximized(w)) return true;
    // Before mapping, GTK does not yet report the maximised state, so a pending request stored on
    // the window stands in for it. Once mapped, only the real state counts.
    return !gtk_widget_get_mapped(GTK_WIDGET(w)) &&
           g_object_get_data(G_OBJECT(w), kMaximizeRequested) != nullptr;
}

bool set_outer_position(const std::string& label, std::int32_t x, std::int32_t y) {
    GtkWindow* w = window_by_label(label);
    if (w == nullptr) return false;
    int s = scale_of(w);
    // The division drops the remainder: x = 101 at scale 2 moves to logical 50, which is physical
    // 100.
    gtk_window_move(w, x / s, y / s);
    return true;
}

bool set_inner_size(const std::string& label, std::int32_t width, std::int32_t height) {
    GtkWindow* w = window_by_label(label);
    if (w == nullptr || width <= 0 || height <= 0) return false;
    int s = scale_of(w);
    // GTK wants sizes above zero, and a width of 1 at scale 2 would divide down to 0.
    gtk_window_resize(w, std::max(1, width / s), std::max(1, height / s));
    return true;
}

bool show_window(const std::string& label) {
    GtkWindow* w = window_by_label(label);
    if (w == nullptr) return false;
    gtk_widget_show_all(GTK_WIDGET(w));
    gtk_window_present(w);
    return true;
}

}  // namespace kestrow::shell
