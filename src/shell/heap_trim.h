#pragma once
// The host's heap handed back to the system after a large transfer: glibc keeps the pages that
// a freed reply or page file leaves inside its heaps, so without a trim a session's peak stays
// resident.

#include <cstddef>
#include <string>

#include "shell/gobject_ptr.h"

namespace kestrow::shell {

// A freed text at least this long asks for a trim; below it the pages left behind are few.
inline constexpr std::size_t kTrimAfterBytes = 1 << 20;

// Bytes that own `text`; once the last reference goes and the text is large, the heap is trimmed.
GBytesPtr bytes_taking(std::string text);

// Trims the heap from the main loop when it has nothing else to do; any thread may ask, and the
// asks made before it runs share one trim.
void trim_heap_soon();

}  // namespace kestrow::shell
