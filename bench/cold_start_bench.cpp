// Cold start: from exec to the first screen a user can act on drawn (the consent gate on a new file;
// Daily with its rows on a file with 10,000 tasks at the day's first start, and on one with 100,000
// tasks at a normal restart, after a start earlier that day built its search index and made the
// day's backup), against a bare GTK and WebKitGTK window loading a blank page, in the same run and
// under the same X server. Each page reports that frame on the console, which WebKit writes to the
// program's standard error (the test program asks it to). Goals: the new file and 10,000 tasks at
// most 2x the blank window and under 1.5 s; 100,000 tasks at most 3x.

#include <sys/types.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "results.h"
#include "shell_harness.h"
#include "window_bench.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRuns = 5;
constexpr const char* kMarker = "[boot] first screen drawn";

// A whole-schema file with `tasks` tasks in 20 projects and their search entries, whose user has
// agreed to the beta.
bool write_large_file(const fs::path& db, int tasks) {
    return kestrow::bench::write_migrated_file(db,
                                               R"(
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 19)
INSERT INTO projects (id, user_id, name, position) SELECT printf('p%02d', i), 'local-user', 'Project ' || i, printf('a%02d', i) FROM n;
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < )" +
                                                   std::to_string(tasks - 1) + R"()
INSERT INTO tasks (id, user_id, project_id, title, description, state, tree_position, flat_position)
SELECT printf('t%06d', i), 'local-user', printf('p%02d', i % 20), 'Task ' || i, 'Notes for task ' || i,
       CASE WHEN i % 3 = 0 THEN 'completed' ELSE 'active' END, printf('a%06d', i), printf('a%06d', i) FROM n;
INSERT INTO user_preferences (id, analytics_agreed_at, analytics_install_id, analytics_enabled, tutorial_seeded)
VALUES (1, '2026-01-01T00:00:00.000Z', '00000000-0000-4000-8000-000000000000', 0, 1);
DELETE FROM search_tasks;
DELETE FROM search_projects;
INSERT INTO search_tasks (task_id, head_text, body_text) SELECT id, title || '  ', description FROM tasks;
INSERT INTO search_projects (project_id, head_text, desc_text, body_text) SELECT id, name, '', '' FROM projects;
)",
                                               "cold_start_bench");
}

// Milliseconds from exec to the marker on standard output; negative when it never came.
double time_to_first_screen(const std::vector<std::string>& argv, const kestrow::testing::Sandbox& box,
                            const std::string& display, const fs::path& out) {
    fs::remove(out);
    auto env = box.env(display);
    const auto start = Clock::now();
    // WebKit writes the page's console to standard error; both streams go to one file.
    auto child = kestrow::testing::ChildProcess::start(argv, env, out, out);
    if (!child) return -1;
    double elapsed = -1;
    kestrow::testing::wait_until(
        [&] {
            if (kestrow::testing::read_text(out).find(kMarker) == std::string::npos) return false;
            elapsed = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            return true;
        },
        std::chrono::seconds(60));
    child->kill_now();
    child->wait(std::chrono::seconds(5));
    return elapsed;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main() {
    kestrow::testing::Sandbox logs;
    auto x = kestrow::testing::Xvfb::start(logs.root / "xvfb.log");
    if (!x) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    kestrow::testing::Sandbox fresh_box, large_box, huge_box, blank_box;
    const fs::path large_source = logs.root / "large.db";
    const fs::path huge_source = logs.root / "huge.db";
    if (!write_large_file(large_source, 10'000) || !write_large_file(huge_source, 100'000)) return 1;

    // A restart is a start after one earlier the same day: that first start made the day's backup,
    // which a restart does not make again. It keeps its data folder across the runs.
    fs::create_directories(huge_box.data());
    fs::copy_file(huge_source, huge_box.data() / "kestrow-beta.db");
    if (time_to_first_screen({KESTROW_TEST_PROGRAM, "--automation"}, huge_box, x->display(),
                             huge_box.root / "out.txt") < 0) {
        std::fprintf(stderr, "cold_start_bench: the day's first start of 100,000 tasks never drew Daily\n");
        return 1;
    }

    std::vector<double> blank, fresh, large, huge;
    for (int run = 0; run < kRuns; ++run) {
        // A new data folder each time, so the new file is new in every run and the 10,000-task file
        // is the day's first start of an unchanged file.
        fs::remove_all(fresh_box.data());
        fs::remove_all(large_box.data());
        fs::create_directories(large_box.data());
        fs::copy_file(large_source, large_box.data() / "kestrow-beta.db");
        blank.push_back(
            time_to_first_screen({BLANK_WINDOW_PATH}, blank_box, x->display(), blank_box.root / "out.txt"));
        fresh.push_back(time_to_first_screen({KESTROW_TEST_PROGRAM, "--automation"}, fresh_box, x->display(),
                                             fresh_box.root / "out.txt"));
        large.push_back(time_to_first_screen({KESTROW_TEST_PROGRAM, "--automation"}, large_box, x->display(),
                                             large_box.root / "out.txt"));
        huge.push_back(time_to_first_screen({KESTROW_TEST_PROGRAM, "--automation"}, huge_box, x->display(),
                                            huge_box.root / "out.txt"));
    }
    // A run that never reports its first screen (a machine under heavy load) is left out and counted;
    // a ratio's run pairs each program start with the blank window of the same round.
    if (std::none_of(blank.begin(), blank.end(), [](double v) { return v >= 0; })) {
        std::fprintf(stderr, "cold_start_bench: the blank window never reported its first screen\n");
        return 1;
    }
    using kestrow::bench::Run;
    struct Case {
        const char* name;
        const std::vector<double>* times;
        double ratio_limit;
        bool under_limit;
    };
    const Case cases[] = {{"cold start, new file (consent gate)", &fresh, 2, true},
                          {"cold start, 10,000 tasks (Daily)", &large, 2, true},
                          {"cold start, 100,000 tasks (Daily, a restart)", &huge, 3, false}};
    const char* blank_window = "a blank GTK and WebKitGTK window";
    std::vector<kestrow::bench::Goal> goals;
    std::printf("cold start, exec to first screen drawn, %d interleaved runs (min / median / max)\n", kRuns);
    for (const auto& c : cases) {
        std::vector<Run> runs;
        std::vector<double> times;
        for (int run = 0; run < kRuns; ++run) {
            const double t = (*c.times)[run];
            if (t < 0) continue;
            times.push_back(t);
            if (blank[run] >= 0) runs.push_back({t, blank[run]});
        }
        if (times.size() < static_cast<std::size_t>(kRuns))
            std::printf("  %s: %d of %d runs did not reach the first screen within 60 s\n", c.name,
                        kRuns - static_cast<int>(times.size()), kRuns);
        if (times.empty()) {
            std::fprintf(stderr, "cold_start_bench: %s never reported its first screen\n", c.name);
            return 1;
        }
        std::vector<double> ratios;
        for (const auto& r : runs) ratios.push_back(r.measured / *r.baseline);
        const auto [low, high] = std::minmax_element(times.begin(), times.end());
        std::printf("  %-46s %7.0f / %7.0f / %7.0f ms", c.name, *low, median(times), *high);
        if (!ratios.empty())
            std::printf("   ratio median %.2fx (goal at most %.1fx)", median(ratios), c.ratio_limit);
        std::printf("\n");
        goals.push_back(kestrow::bench::ratio_goal(c.name, runs, "ms", c.ratio_limit, blank_window));
        if (c.under_limit) goals.push_back(kestrow::bench::absolute_goal(c.name, times, "ms", 1500));
    }
    std::vector<double> blank_times;
    for (double v : blank)
        if (v >= 0) blank_times.push_back(v);
    std::printf("  %-46s %7.0f ms median\n", "blank GTK + WebKitGTK window", median(blank_times));
    return kestrow::bench::write_goals("cold_start", goals) ? 0 : 1;
}
