/*
 * Lets GBytes use a std::string's buffer without copying it, and queues one idle heap trim after a
 * large one is freed.
 */
#include "shell/heap_trim.h"

#include <glib.h>
#include <malloc.h>

#include <atomic>

namespace kestrow::shell {

namespace {

std::atomic<bool> trim_pending = false;

void free_text(gpointer data) {
    auto* text = static_cast<std::string*>(data);
    const bool large = text->size() >= kTrimAfterBytes;
    delete text;
    if (large) trim_heap_soon();
}

}  // namespace

GBytesPtr bytes_taking(std::string text) {
    // The string object itself goes on the heap so that data() stays valid until free_text deletes
    // it.
    auto* owned = new std::string(std::move(text));
    return GBytesPtr(g_bytes_new_with_free_func(owned->data(), owned->size(), free_text, owned));
}

void trim_heap_soon() {
    if (trim_pending.exchange(true)) return;
    g_idle_add_full(
        G_PRIORITY_LOW,
        [](gpointer) -> gboolean {
            // Cleared before the trim, so a request made while it runs queues another.
            trim_pending = false;
            malloc_trim(0);
            return G_SOURCE_REMOVE;
        },
        nullptr, nullptr);
}

}  // namespace kestrow::shell
