#pragma once
// The dialog service: message, save and open dialogs built on the GTK thread and answered through a
// one-shot channel to the thread that waits. No GTK types here.

#include <string>

#include "app/app_handle.h"

namespace kestrow::shell {

// Fills the dialog members of the application handle.
void attach_dialog_services(kestrow::AppHandle& app);

// An error dialog with no owner, on the GTK thread, returning once the user closed it: for a start
// that ends before any window opens.
void show_startup_error(const std::string& title, const std::string& text);

}  // namespace kestrow::shell
