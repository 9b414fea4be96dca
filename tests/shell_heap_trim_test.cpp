#include <glib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "shell/heap_trim.h"

namespace {

long resident_kb() {
    long pages = 0, resident = 0;
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (f == nullptr) return -1;
    const int read = std::fscanf(f, "%ld %ld", &pages, &resident);
    std::fclose(f);
    return read == 2 ? resident * (sysconf(_SC_PAGESIZE) / 1024) : -1;
}

// Blocks below glibc's mapping threshold, so they come from its heap, freed all but the last: the
// free pages lie below a block still in use, where only a trim hands them back.
struct FreedHeapPages {
    std::vector<std::unique_ptr<char[]>> blocks;
    explicit FreedHeapPages(std::size_t megabytes) {
        for (std::size_t i = 0; i < megabytes * 32; ++i) {
            blocks.emplace_back(new char[32 * 1024]);
            std::fill_n(blocks.back().get(), 32 * 1024, 'x');
        }
        for (std::size_t i = 0; i + 1 < blocks.size(); ++i) blocks[i].reset();
    }
};

void run_pending_idles() {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

}  // namespace

TEST(HeapTrim, TheLastReferenceToALargeTextHandsTheFreedHeapBackAndASmallOneDoesNot) {
    struct Case {
        std::size_t text_bytes;
        bool trims;
    };
    for (const Case& c : {Case{kestrow::shell::kTrimAfterBytes, true}, Case{4096, false}}) {
        SCOPED_TRACE(c.text_bytes);
        FreedHeapPages freed(48);
        auto bytes = kestrow::shell::bytes_taking(std::string(c.text_bytes, 'r'));
        gsize size = 0;
        const auto* data = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
        ASSERT_EQ(size, c.text_bytes);
        EXPECT_EQ(data[size - 1], 'r');
        const long before = resident_kb();
        bytes.reset();
        run_pending_idles();
        const long dropped = before - resident_kb();
        if (c.trims) {
            EXPECT_GT(dropped, 32 * 1024) << "kB handed back";
        } else {
            EXPECT_LT(dropped, 8 * 1024) << "kB handed back";
        }
    }
}

TEST(HeapTrim, AsksMadeBeforeTheTrimRunsShareOne) {
    kestrow::shell::trim_heap_soon();
    kestrow::shell::trim_heap_soon();
    int ran = 0;
    while (g_main_context_iteration(nullptr, FALSE)) ++ran;
    EXPECT_EQ(ran, 1);
    // Once it has run, a new ask gets a trim of its own.
    kestrow::shell::trim_heap_soon();
    EXPECT_TRUE(g_main_context_iteration(nullptr, FALSE));
}
