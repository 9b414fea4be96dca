/*
 * Keeps a map from label to GtkWindow for the whole process: register_window fills it and
 * window_by_label reads it. A handler on the window's "destroy" signal takes the entry out again,
 * and the map takes no lock.
 */
#include "shell/windows.h"

#include <map>

namespace kestrow::shell {

namespace {
std::map<std::string, GtkWindow*>& registry() {
    static std::map<std::string, GtkWindow*> windows;
    return windows;
}
}  // namespace

GtkWindow* window_by_label(const std::string& label) {
    auto it = registry().find(label);
    return it == registry().end() ? nullptr : it->second;
}

void register_window(const std::string& label, GtkWindow* window) {
    registry()[label] = window;
    g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget* widget, gpointer) {
                         // Searched by pointer, not by label: if the label was registered again
                         // for another window, this one is no longer in the map and the newer
                         // entry stays.
                         for (auto it = registry().begin(); it != registry().end(); ++it) {
                             if (it->second == GTK_WINDOW(widget)) {
                                 registry().erase(it);
                                 break;
                             }
                         }
                     }),
                     nullptr);
}

}  // namespace kestrow::shell
