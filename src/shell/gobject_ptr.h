/*
 * Move-only owners for GLib references and memory: each is a std::unique_ptr whose deleter makes
 * the matching release call, so an early return cannot leak.
 */
#pragma once
// Ownership of GObject references: one unref when the holder goes away.
#include <glib-object.h>

#include <memory>

namespace kestrow::shell {

struct GObjectUnref {
    void operator()(gpointer p) const {
        if (p != nullptr) g_object_unref(p);
    }
};

template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// Takes over a reference the caller already owns; none is added here.
template <typename T>
GObjectPtr<T> adopt(T* p) {
    return GObjectPtr<T>(p);
}

struct GBytesUnref {
    void operator()(GBytes* bytes) const {
        if (bytes != nullptr) g_bytes_unref(bytes);
    }
};
using GBytesPtr = std::unique_ptr<GBytes, GBytesUnref>;

struct GFreeDeleter {
    void operator()(gpointer p) const { g_free(p); }
};
using GCharPtr = std::unique_ptr<char, GFreeDeleter>;

}  // namespace kestrow::shell
