// Window placement arithmetic, the window-state file and the logger's cap.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/placement.h"
#include "platform/logging.h"
#include "platform/window_state.h"

using namespace kestrow;
namespace fs = std::filesystem;

// Feeds fixed rectangles to the placement functions, then exercises the window-state file and the
// log on real files in folders made by mkdtemp. The placement checks go from clamping a rectangle,
// through choosing the final one and its inner size, to the exact text of the diagnostic lines.
// The file checks save, load and then damage the state file, expecting bad content to cost entries
// rather than raise an exception. The logging functions take no logger object, so start_logging
// has to run before the level and size checks mean anything.
TEST(Placement, ClampTable) {
    const Rect a{0, 0, 1920, 1040}, b{1920, 0, 1920, 1040};
    struct Case {
        const char* name;
        Rect in;
        std::vector<Rect> areas;
        Rect out;
    };
    // The area with the largest overlap is chosen, the size is cut to fit it, and the position is
    // pushed inside. A window spanning x 1600 to 2800 covers 320 columns of a and 880 of b, so it
    // moves to x 1920. One spanning 1320 to 2520 covers 600 of each; the earlier area wins and x
    // becomes 1920 - 1200 = 720.
    const Case cases[] = {
        {"inside one area stays", {10, 20, 1200, 800}, {a}, {10, 20, 1200, 800}},
        {"no areas: unchanged", {-5000, 7, 3, 4}, {}, {-5000, 7, 3, 4}},
        {"half on a vanished monitor is pushed in", {1500, 100, 1200, 800}, {a}, {720, 100, 1200, 800}},
        {"largest overlap wins", {1600, 100, 1200, 800}, {a, b}, {1920, 100, 1200, 800}},
        {"larger than every area is shrunk to the best", {-10, -10, 5000, 5000}, {a}, {0, 0, 1920, 1040}},
        {"equal overlap: the earlier area", {1320, 0, 1200, 800}, {a, b}, {720, 0, 1200, 800}},
        {"no overlap: first area", {9000, 9000, 300, 200}, {a, b}, {1620, 840, 300, 200}},
        {"left of the area", {-300, 50, 1200, 800}, {a}, {0, 50, 1200, 800}},
        {"zero size is moved inside", {5, 5, 0, 0}, {a}, {5, 5, 0, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(clamp_window_to_monitors(c.in, c.areas), c.out) << c.name;
}

TEST(Placement, FinalRectangle) {
    EXPECT_EQ(final_window_rect(std::nullopt, {}).rect, (Rect{0, 0, 1200, 800}));
    // Without a work area even a usable saved rectangle does not count as saved geometry.
    EXPECT_FALSE(final_window_rect(Rect{1, 2, 3, 4}, {}).has_saved_geometry);
    // A zero width makes the saved rectangle unusable, so the 1200x800 default is taken and then
    // cut to the 1000x700 area.
    EXPECT_EQ(final_window_rect(Rect{0, 0, 0, 800}, {{0, 0, 1000, 700}}).rect, (Rect{0, 0, 1000, 700}));
    // The default size is centred: (1920 - 1200) / 2 = 360 and (1040 - 800) / 2 = 120.
    EXPECT_EQ(final_window_rect(std::nullopt, {{0, 0, 1920, 1040}}).rect, (Rect{360, 120, 1200, 800}));
    auto saved = final_window_rect(Rect{10, 20, 1200, 800}, {{0, 0, 1920, 1040}});
    EXPECT_TRUE(saved.has_saved_geometry);
    EXPECT_EQ(saved.rect, (Rect{10, 20, 1200, 800}));
    // The frame is subtracted from the outer size: 1200 - 16 = 1184 and 800 - 39 = 761.
    EXPECT_EQ(inner_size_for({0, 0, 1200, 800}, 16, 39), (std::pair<std::int32_t, std::int32_t>{1184, 761}));
    // A frame width of zero leaves both dimensions alone, so the 39 is not subtracted from the
    // height either.
    EXPECT_EQ(inner_size_for({0, 0, 1200, 800}, 0, 39), (std::pair<std::int32_t, std::int32_t>{1200, 800}));
    // 10 - 16 and 10 - 39 are negative, and each is held at zero.
    EXPECT_EQ(inner_size_for({0, 0, 10, 10}, 16, 39), (std::pair<std::int32_t, std::int32_t>{0, 0}));
}

TEST(Placement, DiagnosticLines) {
    EXPECT_EQ(rect_debug({10, 20, 1200, 800}), "Rect { x: 10, y: 20, width: 1200, height: 800 }");
    EXPECT_EQ(scale_text(1.0), "1");
    EXPECT_EQ(scale_text(1.25), "1.25");
    EXPECT_EQ(scale_text(1.5), "1.5");
    MonitorInfo m{0, 0, 1920, 1080, 1.25, {0, 0, 1920, 1080}};
    // The corrected area is passed separately, so the line can show 1040 rows beside the monitor's
    // own 1080.
    EXPECT_EQ(monitor_line(m, {0, 0, 1920, 1040}),
              "[WSP startup] monitor full=(0, 0) 1920x1080 scale=1.25 | gtk_work_area=(0, 0) 1920x1080 | "
              "corrected_work_area=(0, 0) 1920x1040");
    EXPECT_EQ(startup_line(std::nullopt, false, true, {360, 120, 1200, 800}),
              "[WSP startup] saved_bounds=None | has_saved_geometry=false | maximized=true | FINAL "
              "applied_bounds=(360, 120) 1200x800");
    EXPECT_EQ(startup_line(Rect{10, 20, 1200, 800}, true, false, {10, 20, 1200, 800}),
              "[WSP startup] saved_bounds=Some(Rect { x: 10, y: 20, width: 1200, height: 800 }) | "
              "has_saved_geometry=true | "
              "maximized=false | FINAL applied_bounds=(10, 20) 1200x800");
    // The missing inner size is printed as -1x-1 while the rest of the line stays intact. The
    // outer bottom is y plus height, 20 + 800 = 820.
    PostShowReadings r{{{10, 20}}, {{1200, 800}}, std::nullopt};
    EXPECT_EQ(post_show_line(r, 16, 39, {10, 20, 1200, 800}),
              "[WSP post-show] outer_position=(10, 20) outer_size=1200x800 inner_size=-1x-1 frame_w=16 "
              "frame_h=39 | "
              "expected outer_size == FINAL applied_bounds=(10, 20) 1200x800 (outer bottom 820 must clear "
              "work area)");
    // A missing position switches to the failure line, which reports separately which of the two
    // outer readings succeeded.
    EXPECT_EQ(post_show_line({std::nullopt, {{1, 1}}, std::nullopt}, 0, 0, {}),
              "[WSP post-show] outer_position/size read FAILED: pos_ok=false outer_size_ok=true");
}

TEST(WindowStateFile, RoundTripAndAtomicReplace) {
    char tmpl[] = "/tmp/kestrow-state-XXXXXX";
    fs::path dir = mkdtemp(tmpl);
    fs::path file = dir / platform::kWindowStateFileName;
    EXPECT_TRUE(platform::load_window_states(file).empty());
    platform::WindowStates states{{"main", {-10, 20, 1300, 900, true}}};
    ASSERT_TRUE(platform::save_window_states(file, states));
    EXPECT_EQ(platform::load_window_states(file), states);
    // A leftover .tmp file would mean that the save did not finish its replacement step.
    EXPECT_FALSE(fs::exists(file.string() + ".tmp"));
    std::ifstream in(file);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text.find("visible"), std::string::npos);
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is loaded.
    std::ofstream(file) << "{not json";
    EXPECT_TRUE(platform::load_window_states(file).empty());
    fs::remove_all(dir);
}

TEST(WindowStateFile, EntriesOfTheWrongShapeAreSkippedWithoutThrowing) {
    char tmpl[] = "/tmp/kestrow-state-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    fs::path dir = tmpl;
    fs::path file = dir / platform::kWindowStateFileName;
    // This entry leaves out maximized, which must load as false. It follows the bad entry in the
    // file, so loading has to continue past the bad one to find it.
    const std::string good = R"("good": {"x": 1, "y": 2, "width": 300, "height": 200})";
    struct Case {
        const char* name;
        std::string bad_entry;
    };
    // The two large numbers sit just outside a limit: 18446744073709551615 is 2^64 - 1, too big
    // for a signed 64-bit integer, and 2147483648 is one more than int32 can hold.
    const Case cases[] = {
        {"maximized as text", R"("bad": {"x": 1, "y": 2, "width": 3, "height": 4, "maximized": "yes"})"},
        {"maximized as number", R"("bad": {"x": 1, "y": 2, "width": 3, "height": 4, "maximized": 1})"},
        {"width above every signed integer",
         R"("bad": {"x": 1, "y": 2, "width": 18446744073709551615, "height": 4})"},
        {"x above int32", R"("bad": {"x": 2147483648, "y": 2, "width": 3, "height": 4})"},
        {"height as text", R"("bad": {"x": 1, "y": 2, "width": 3, "height": "4"})"},
        {"entry not an object", R"("bad": [1, 2, 3, 4])"},
    };
    for (const auto& c : cases) {
        std::ofstream(file, std::ios::trunc) << "{" << c.bad_entry << ", " << good << "}";
        platform::WindowStates loaded;
        EXPECT_NO_THROW(loaded = platform::load_window_states(file)) << c.name;
        EXPECT_EQ(loaded, (platform::WindowStates{{"good", {1, 2, 300, 200, false}}})) << c.name;
    }
    fs::remove_all(dir);
}

TEST(Logging, InfoAndAboveToAFileCappedAt40000Bytes) {
    char tmpl[] = "/tmp/kestrow-log-XXXXXX";
    fs::path dir = mkdtemp(tmpl);
    // The logs folder does not exist yet, so start_logging has to create it.
    fs::path file = dir / "logs" / "Kestrow.log";
    ASSERT_TRUE(platform::start_logging(platform::LogLevel::Info, file).has_value());
    EXPECT_FALSE(platform::log_enabled(platform::LogLevel::Debug));
    EXPECT_TRUE(platform::log_enabled(platform::LogLevel::Info));
    platform::log(platform::LogLevel::Debug, "t", "dropped");
    platform::log(platform::LogLevel::Info, "kestrow_lib", "Kestrow: compiled channel = beta");
    {
        // The file is read while logging is still running, so a line must reach it without an
        // explicit flush.
        std::ifstream in(file);
        std::string text((std::istreambuf_iterator<char>(in)), {});
        EXPECT_NE(text.find("[kestrow_lib][INFO] Kestrow: compiled channel = beta"), std::string::npos);
        EXPECT_EQ(text.find("dropped"), std::string::npos);
    }
    // The messages alone come to 2000 * 60 = 120000 bytes, three times the cap in the test's name,
    // which forces the log over into the .old file.
    for (int i = 0; i < 2000; ++i) platform::log(platform::LogLevel::Warn, "t", std::string(60, 'x'));
    EXPECT_LE(fs::file_size(file), platform::kLogFileCap);
    EXPECT_TRUE(fs::exists(file.string() + ".old"));
    EXPECT_LE(fs::file_size(file.string() + ".old"), platform::kLogFileCap);
    fs::remove_all(dir);
}
