/*
 * Takes the program from its first checks to a visible main window. The data folder is tested
 * first, then logging starts, then the window is built from the configuration if it doesn't exist
 * yet. Its state is restored before its geometry is read, the geometry is fitted to the monitors'
 * work areas, and only then is the window shown. Failures differ in weight: an unusable data
 * folder returns an error, a window that can't be built aborts, and a missing log file is only
 * reported.
 */
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "app/app_context.h"
#include "app/placement.h"
#include "host/run.h"
#include "platform/known_folders.h"
#include "platform/logging.h"
#include "shell/dialogs.h"
#include "shell/window_geometry.h"

namespace kestrow {

namespace {

void diagnostic(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

std::vector<Rect> monitor_work_areas(const std::vector<MonitorInfo>& monitors) {
    std::vector<Rect> out;
    for (const auto& m : monitors) {
        // The point one pixel inside the monitor's corner is looked up, so a monitor at 1920,0 is
        // asked for at 1921,1. When the lookup gives nothing, the monitor's own reported work area
        // stands in.
        Rect corrected = shell::work_area_near(m.x + 1, m.y + 1).value_or(m.work_area);
        diagnostic(monitor_line(m, corrected));
        out.push_back(corrected);
    }
    return out;
}

// Creates the folder when missing and proves that a file can be written in it.
std::expected<void, std::string> usable_folder(const std::filesystem::path& folder) {
    std::error_code ec;
    // A folder that already exists is no error here; whether it can be written is settled by the
    // probe file below.
    std::filesystem::create_directories(folder, ec);
    if (ec) return std::unexpected(ec.message());
    const auto probe = folder / ".write-check";
    std::FILE* file = std::fopen(probe.c_str(), "wb");
    if (file == nullptr) return std::unexpected(std::string(std::strerror(errno)));
    std::fclose(file);
    // A failed removal is ignored: the file could be created, which is the point, and "wb" empties
    // a leftover one at the next start.
    std::filesystem::remove(probe, ec);
    return {};
}

}  // namespace

std::expected<void, std::string> setup_app(shell::Application& app) {
    // No window will open to say why the program ends, so a dialog says it before the exit.
    if (auto data = platform::application_data_folder()) {
        if (auto usable = usable_folder(*data); !usable) {
            const std::string reason =
                "The data folder " + data->string() + " cannot be used: " + usable.error();
            shell::show_startup_error("Kestrow couldn't start", reason);
            return std::unexpected(reason);
        }
    }

    // 1 and 2. Logging, then the channel.
    // A log file is a convenience: without one the program still starts, logging to standard error.
    auto log_folder = platform::application_log_folder();
    // An unknown log folder is turned into the same error type as a failed start, so the branch
    // below handles both.
    auto started = log_folder ? platform::start_logging(platform::LogLevel::Info,
                                                        *log_folder / (app.context.product_name + ".log"))
                              : std::expected<void, std::string>(
                                    std::unexpected("the log folder is unknown: " + log_folder.error()));
    if (!started) {
        diagnostic("logging to standard error only: " + started.error());
        platform::log_to_standard_error(platform::LogLevel::Info);
    }
    if (platform::log_enabled(platform::LogLevel::Info)) {
        platform::log(platform::LogLevel::Info, "kestrow_lib",
                      "Kestrow: compiled channel = " + std::string(kCompiledChannel));
    }

    // 3 and 4. The main window, from the configuration.
    const std::string label = "main";
    if (!shell::window_exists(label)) {
        const WindowConfig* config = find_window_config(app.context, label);
        if (config == nullptr) {
            std::fprintf(stderr,
                         "the configuration must declare the \"main\" window with \"create\" set to false\n");
            std::abort();
        }
        if (!shell::build_window(app, *config)) {
            std::fprintf(stderr, "failed to build the main window from config\n");
            std::abort();
        }
    }
    if (!shell::window_exists(label)) return {};

    // 5 to 8. Restore, fit into the work areas.
    shell::restore_window_state(app, label, platform::kRememberedState);
    std::vector<Rect> areas = monitor_work_areas(shell::list_monitors());
    // A rectangle needs both readings; if either fails, saved stays empty and the placement is
    // worked out without it.
    std::optional<Rect> saved;
    auto position = shell::outer_position(label);
    auto size = shell::outer_size(label);
    if (position && size) saved = Rect{position->first, position->second, size->first, size->second};
    FinalPlacement final_placement = final_window_rect(saved, areas);
    const Rect& f = final_placement.rect;
    bool maximized = shell::is_maximized(label).value_or(false);
    diagnostic(startup_line(saved, final_placement.has_saved_geometry, maximized, f));

    // 11 to 13. Frame, position and size unless maximized, show.
    std::int32_t frame_w = 0, frame_h = 0;
    auto outer = shell::outer_size(label);
    auto inner = shell::inner_size(label);
    if (outer && inner) {
        // An outer size of 816x639 with an inner size of 800x600 gives a frame of 16 and 39. If
        // either reading failed, both stay 0.
        frame_w = outer->first - inner->first;
        frame_h = outer->second - inner->second;
    }
    // A maximized window is left as the restore made it, since an explicit position and size would
    // work against that state.
    if (!maximized) {
        shell::set_outer_position(label, f.x, f.y);
        auto [w, h] = inner_size_for(f, frame_w, frame_h);
        shell::set_inner_size(label, w, h);
    }
    shell::show_window(label);

    // 14. What the window reports after showing.
    PostShowReadings readings{shell::outer_position(label), shell::outer_size(label),
                              shell::inner_size(label)};
    diagnostic(post_show_line(readings, frame_w, frame_h, f));
    return {};
}

}  // namespace kestrow
