/*
 * Checks two independent pieces: the rule that turns a connection target into a relative path, and
 * a shared mutex that doesn't let later readers overtake a waiting writer. The first runs as a
 * table of inputs, each with its exact path or failure text. The lock tests run real threads, and
 * where the order matters they watch the lock's count of waiting callers before the next step, so
 * the result doesn't rest on sleeps.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

#include "database/connection_target.h"
#include "database/fair_shared_mutex.h"

namespace kestrow::database {
namespace {

struct TargetCase {
    std::string target;
    std::string expected;  // the relative path, or the failure text
    bool ok;
};

// The cases also fix which check speaks first. "a//b" has three parts but doesn't start with
// profiles, so its shape is refused; "profiles//x.db" has the right shape, so its empty middle
// segment is refused instead. Device names are matched without regard to case on the part before
// the dot: "Com1.db" is refused, while "com10.db" and "console.db" pass.
TEST(ConnectionTarget, AcceptsTheTwoFormsAndRefusesEverythingElseWithItsText) {
    // Shape and prefix failures quote the whole target, while segment and device-name failures
    // quote only the segment at fault.
    const std::string shape =
        "connection target must be a bare filename or exactly profiles/<segment>/<filename> (";
    // Quoted text is escaped: a backslash appears doubled and a NUL as \0. The case with the NUL
    // passes its length of 12, since a plain literal would end at the NUL.
    const std::vector<TargetCase> cases = {
        {"sqlite:kestrow-beta.db", "kestrow-beta.db", true},
        {"sqlite:profiles/work/kestrow-beta.db", "profiles/work/kestrow-beta.db", true},
        {"sqlite:com10.db", "com10.db", true},
        {"sqlite:console.db", "console.db", true},
        {"sqlite:.db", ".db", true},
        {"sqlite:a?mode=ro&cache=shared.db", "a?mode=ro&cache=shared.db", true},
        {"sqlite:", "invalid path segment: \"\"", false},
        {"SQLITE:kestrow-beta.db", "connection target must start with sqlite: (\"SQLITE:kestrow-beta.db\")",
         false},
        {"kestrow-beta.db", "connection target must start with sqlite: (\"kestrow-beta.db\")", false},
        {"sqlite", "connection target must start with sqlite: (\"sqlite\")", false},
        {"sqlite:profiles/a", shape + "\"sqlite:profiles/a\")", false},
        {"sqlite:profiles/a/b/c.db", shape + "\"sqlite:profiles/a/b/c.db\")", false},
        {"sqlite:Profiles/a/b.db", shape + "\"sqlite:Profiles/a/b.db\")", false},
        {"sqlite:a//b", shape + "\"sqlite:a//b\")", false},
        {"sqlite:/etc/passwd", shape + "\"sqlite:/etc/passwd\")", false},
        {"sqlite:profiles//x.db", "invalid path segment: \"\"", false},
        {"sqlite:a\\b.db", "invalid path segment: \"a\\\\b.db\"", false},
        {"sqlite:a..b.db", "invalid path segment: \"a..b.db\"", false},
        {"sqlite:..", "invalid path segment: \"..\"", false},
        {"sqlite:profiles/../x.db", "invalid path segment: \"..\"", false},
        {"sqlite:c:x.db", "invalid path segment: \"c:x.db\"", false},
        {"sqlite:x.db.", "invalid path segment: \"x.db.\"", false},
        {"sqlite: x.db", "invalid path segment: \" x.db\"", false},
        {"sqlite:x.db ", "invalid path segment: \"x.db \"", false},
        {std::string("sqlite:x\0.db", 12), "invalid path segment: \"x\\0.db\"", false},
        {"sqlite:nul", "reserved Windows device name: \"nul\"", false},
        {"sqlite:Com1.db", "reserved Windows device name: \"Com1.db\"", false},
        {"sqlite:Lpt1", "reserved Windows device name: \"Lpt1\"", false},
        {"sqlite:profiles/aux/x.db", "reserved Windows device name: \"aux\"", false},
        {"sqlite:profiles/a/con.db", "reserved Windows device name: \"con.db\"", false},
    };
    for (const auto& c : cases) {
        auto result = validate_connection_target(c.target);
        // This has to stop the test on a mismatch, because the next line reads either the value or
        // the error, and reading the one that isn't there is undefined.
        ASSERT_EQ(result.has_value(), c.ok) << c.target;
        EXPECT_EQ(c.ok ? result->string() : result.error(), c.expected) << c.target;
    }
}

TEST(FairSharedMutex, AWaitingWriterHoldsBackReadersThatAskAfterIt) {
    FairSharedMutex lock;
    std::mutex log_mutex;
    std::vector<std::string> log;
    // Both threads write to the log, so it has its own mutex, separate from the lock under test.
    auto note = [&](std::string what) {
        std::lock_guard g(log_mutex);
        log.push_back(std::move(what));
    };
    lock.lock_shared();
    std::thread writer([&] {
        std::lock_guard guard(lock);
        note("writer");
    });
    while (lock.waiting() < 1) std::this_thread::yield();
    // Started only once the writer is queued. A lock that admits any reader while another reader
    // holds it would let this one in at once, and it would be logged first.
    std::thread late_reader([&] {
        std::shared_lock guard(lock);
        note("late reader");
    });
    while (lock.waiting() < 2) std::this_thread::yield();
    {
        std::lock_guard g(log_mutex);
        EXPECT_TRUE(log.empty()) << "nobody may pass while the first reader holds the lock";
    }
    // Releases the only holder: the writer goes next, then the late reader. After both joins the
    // log can be read without its mutex.
    lock.unlock_shared();
    writer.join();
    late_reader.join();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], "writer");
    EXPECT_EQ(log[1], "late reader");
}

TEST(FairSharedMutex, ReadersShareTheLock) {
    FairSharedMutex lock;
    lock.lock_shared();
    std::atomic<bool> second_in = false;
    std::thread second([&] {
        std::shared_lock guard(lock);
        second_in = true;
    });
    // The main thread still holds its shared lock here. If readers shut each other out, this join
    // would never return.
    second.join();
    EXPECT_TRUE(second_in);
    lock.unlock_shared();
}

}  // namespace
}  // namespace kestrow::database
