#pragma once
// The dialog service: message, save and open dialogs built on the GTK thread and answered through a
// one-shot channel to the thread that waits. No GTK types here.

#include "app/app_handle.h"

namespace kestrow::shell {

// Fills the dialog members of the application handle.
void attach_dialog_services(kestrow::AppHandle& app);

}  // namespace kestrow::shell
