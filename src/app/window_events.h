#pragma once
// The window-event hook: called by the shell on the event-loop thread for every event of every window.

#include <string_view>

#include "app/command_call.h"

namespace kestrow {

enum class WindowEventKind { CloseRequested, Destroyed, Focused, Resized, Moved };

// A close request of the window "main" removes the crash marker; the result is dropped. The hook
// never holds or cancels the close.
void on_main_window_event(const CommandContext& context, std::string_view label, WindowEventKind event);

}  // namespace kestrow
