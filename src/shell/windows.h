#pragma once
// Shell-internal: the window registry by label. Only src/shell includes this header.
#include <gtk/gtk.h>

#include <string>

namespace kestrow::shell {

// The window with that label, or nullptr. GTK thread only.
GtkWindow* window_by_label(const std::string& label);
void register_window(const std::string& label, GtkWindow* window);

}  // namespace kestrow::shell
