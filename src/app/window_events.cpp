/*
 * Returns early unless both label and event match, so closing another window or resizing "main"
 * leaves the marker alone.
 */
#include "app/window_events.h"

#include "app/command_bodies.h"

namespace kestrow {

void on_main_window_event(const CommandContext& context, std::string_view label, WindowEventKind event) {
    if (label != "main" || event != WindowEventKind::CloseRequested) {
        return;
    }
    (void)commands::clear_crash_marker(context, CommandArgs{});
}

}  // namespace kestrow
