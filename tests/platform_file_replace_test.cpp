/*
 * Tests replace_file, which writes new text to a temporary file and renames it over the target.
 * Each test works in a Folder of its own, prepares files with put, calls replace_file and reads
 * the outcome back with contents. Failures are brought about by an injected sync function, a
 * folder in the target's place or a missing parent folder, and the returned error names the step
 * that failed. Checks for leftovers use symlink_status, which looks at the entry itself, so a
 * dangling link would be noticed too.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/file_replace.h"

namespace fs = std::filesystem;
using kestrow::platform::replace_file;
using kestrow::platform::ReplaceStep;
using kestrow::platform::temporary_path_for;

namespace {

struct Folder {
    fs::path root;
    Folder() {
        // A writable array, because mkdtemp puts the final name over the X characters.
        char pattern[] = "/tmp/kestrow-replace-XXXXXX";
        root = ::mkdtemp(pattern);
    }
    ~Folder() {
        // With an error code, remove_all reports file errors there instead of throwing from a
        // destructor.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void put(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

}  // namespace

TEST(ReplaceFile, ReplacesTheTargetAndLeavesNoTemporaryFile) {
    Folder folder;
    const fs::path target = folder.root / "state.json";
    put(target, "old");
    ASSERT_TRUE(replace_file(target, "new", {.mode = 0600}));
    EXPECT_EQ(contents(target), "new");
    EXPECT_FALSE(fs::exists(fs::symlink_status(temporary_path_for(target))));
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Whatever sits at the temporary name is removed, never written through.
TEST(ReplaceFile, AnEntryAtTheTemporaryNameIsNotFollowed) {
    struct Case {
        const char* name;
        bool link_to_outside;  // a link to a file outside, else a stale file of an earlier attempt
    };
    for (const Case& c : {Case{"a link to a file outside", true}, Case{"a stale temporary file", false}}) {
        SCOPED_TRACE(c.name);
        Folder folder, outside;
        const fs::path target = folder.root / "state.json";
        const fs::path victim = outside.root / "victim";
        put(victim, "keep me");
        if (c.link_to_outside) {
            fs::create_symlink(victim, temporary_path_for(target));
        } else {
            put(temporary_path_for(target), "half a write");
        }
        ASSERT_TRUE(replace_file(target, "new"));
        EXPECT_EQ(contents(target), "new");
        // Unchanged text here shows that the write did not pass through the link, and the next
        // check that the link itself was not moved onto the target.
        EXPECT_EQ(contents(victim), "keep me");
        EXPECT_FALSE(fs::is_symlink(target));
        EXPECT_FALSE(fs::exists(fs::symlink_status(temporary_path_for(target))));
    }
}

// A failure names its step, leaves the previous file as it was and removes the temporary file.
TEST(ReplaceFile, AFailureKeepsTheOldFileAndRemovesTheTemporaryOne) {
    struct Case {
        const char* name;
        int failing_sync_call;  // 1: the file's, 2: the folder's, 0: none
        bool target_is_folder;
        ReplaceStep step;
        // Whether the target holds the new text although an error is returned.
        bool replaced;
    };
    const Case cases[] = {
        {"the file's flush fails", 1, false, ReplaceStep::sync, false},
        {"the rename fails", 0, true, ReplaceStep::rename, false},
        {"the folder's flush fails after the rename", 2, false, ReplaceStep::sync_folder, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Folder folder;
        const fs::path target = folder.root / "state.json";
        if (c.target_is_folder) {
            // A regular file cannot be renamed over a folder, so the attempt gets past writing and
            // flushing and fails at the rename.
            fs::create_directory(target);
            put(target / "inside", "old");
        } else {
            put(target, "old");
        }
        int calls = 0;
        auto sync = [&](int fd) {
            // The count is raised before the comparison, so calls are numbered from 1 and a
            // setting of 0 never matches.
            if (++calls == c.failing_sync_call) {
                // Fails the way fsync does: -1 with the reason in errno.
                errno = EIO;
                return -1;
            }
            return ::fsync(fd);
        };
        auto written = replace_file(target, "new", {.sync = sync});
        ASSERT_FALSE(written);
        EXPECT_EQ(written.error().step, c.step);
        EXPECT_NE(
            kestrow::platform::describe(written.error()).find(std::strerror(written.error().error_number)),
            std::string::npos);
        if (c.target_is_folder) {
            EXPECT_EQ(contents(target / "inside"), "old");
        } else {
            // The folder is flushed after the rename, so that failure comes too late to keep the
            // old text.
            EXPECT_EQ(contents(target), c.replaced ? "new" : "old");
        }
        EXPECT_FALSE(fs::exists(fs::symlink_status(temporary_path_for(target))));
    }
}

// The missing parent folder is not created; the attempt ends before there is a temporary file.
TEST(ReplaceFile, AFolderThatCannotTakeTheFileFailsAtCreate) {
    Folder folder;
    auto written = replace_file(folder.root / "missing" / "state.json", "new");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().step, ReplaceStep::create);
    EXPECT_EQ(written.error().error_number, ENOENT);
}
