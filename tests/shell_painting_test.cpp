/*
 * Checks that the software-rendering answer follows from the entry names in a device folder: each
 * case fills a scratch folder of its own, asks gl_is_software_only about it and removes it again,
 * and a folder that does not exist has to count as software too.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "shell/painting.h"

namespace fs = std::filesystem;

namespace {

fs::path folder_with(const std::string& name, const std::vector<std::string>& entries) {
    fs::path dir =
        fs::temp_directory_path() / ("kestrow-painting-" + name + "-" + std::to_string(::getpid()));
    // An earlier run with the same process id may have left this folder, and a stale entry in it
    // would change the answer.
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const auto& entry : entries) std::ofstream(dir / entry).put('\0');
    return dir;
}

}  // namespace

TEST(Painting, OnlyARenderNodeCountsAsAGpu) {
    struct Case {
        const char* name;
        std::vector<std::string> entries;
        bool software_only;
    };
    const Case cases[] = {
        {"empty", {}, true},
        {"card-only", {"card0"}, true},
        {"render-node", {"card0", "renderD128"}, false},
        {"second-render-node", {"renderD129"}, false},
    };
    for (const auto& c : cases) {
        fs::path dir = folder_with(c.name, c.entries);
        EXPECT_EQ(kestrow::shell::gl_is_software_only(dir), c.software_only) << c.name;
        fs::remove_all(dir);
    }
}

TEST(Painting, AMissingDeviceFolderMeansSoftware) {
    EXPECT_TRUE(
        kestrow::shell::gl_is_software_only(fs::temp_directory_path() / "kestrow-no-such-dri-folder"));
}
