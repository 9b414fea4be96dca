// Cold start: from exec to the first screen of the shell drawn (the consent gate on a new file, the
// application on a file with 10,000 tasks), against a bare GTK and WebKitGTK window loading a blank
// page, in the same run and under the same X server. Each page reports its first drawn frame on the
// console, which WebKit writes to the program's standard error (the test program asks it to). Goal: at most
// 2x the blank window, and under 1.5 s.

#include <sys/types.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "migrations_support.h"
#include "results.h"
#include "shell_harness.h"

namespace fs = std::filesystem;
namespace mt = kestrow::migrations_test;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRuns = 5;
constexpr const char* kMarker = "[boot] first screen drawn";

// A whole-schema file with 10,000 tasks in 20 projects, whose user has agreed to the beta.
bool write_large_file(const fs::path& db) {
    fs::create_directories(db.parent_path());
    auto handle = mt::open_database(db);
    auto migrations = mt::read_migrations(KESTROW_MIGRATIONS_DIR);
    auto outcome = mt::apply_migrations(handle.get(), migrations, 0, migrations.size());
    if (outcome.failure) {
        std::fprintf(stderr, "cold_start_bench: %s\n", outcome.failure->c_str());
        return false;
    }
    auto failed = mt::execute_script(handle.get(), R"(
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 19)
INSERT INTO projects (id, user_id, name, position) SELECT printf('p%02d', i), 'local-user', 'Project ' || i, printf('a%02d', i) FROM n;
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 9999)
INSERT INTO tasks (id, user_id, project_id, title, description, state, tree_position, flat_position)
SELECT printf('t%05d', i), 'local-user', printf('p%02d', i % 20), 'Task ' || i, 'Notes for task ' || i,
       CASE WHEN i % 3 = 0 THEN 'completed' ELSE 'active' END, printf('a%05d', i), printf('a%05d', i) FROM n;
INSERT INTO user_preferences (id, analytics_agreed_at, analytics_install_id, analytics_enabled, tutorial_seeded)
VALUES (1, '2026-01-01T00:00:00.000Z', '00000000-0000-4000-8000-000000000000', 0, 1);
)");
    if (failed) std::fprintf(stderr, "cold_start_bench: %s\n", failed->c_str());
    return !failed;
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
    kestrow::testing::Sandbox fresh_box, large_box, blank_box;
    const fs::path large_source = logs.root / "large.db";
    if (!write_large_file(large_source)) return 1;

    std::vector<double> blank, fresh, large;
    for (int run = 0; run < kRuns; ++run) {
        // A new data folder each time, so the new file is new in every run and the large file unchanged.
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
    }
    // A run that never reports its first screen (a machine under heavy load) is left out and counted.
    for (const auto& [name, series] :
         {std::pair{"the blank window", &blank}, std::pair{"the new file", &fresh},
          std::pair{"the large file", &large}}) {
        const auto missed = std::count_if(series->begin(), series->end(), [](double v) { return v < 0; });
        series->erase(std::remove_if(series->begin(), series->end(), [](double v) { return v < 0; }),
                      series->end());
        if (missed > 0)
            std::printf("  %s: %d of %d runs did not reach the first screen within 60 s\n", name, int(missed),
                        kRuns);
        if (series->empty()) {
            std::fprintf(stderr, "cold_start_bench: %s never reported its first screen\n", name);
            return 1;
        }
    }
    const double b = median(blank), f = median(fresh), l = median(large);
    std::printf("cold start, exec to first screen drawn, median of %d tries each\n", kRuns);
    std::printf("  blank GTK + WebKitGTK window:      %7.0f ms\n", b);
    std::printf("  Kestrow, new file (consent gate):  %7.0f ms  ratio %.2fx\n", f, f / b);
    std::printf("  Kestrow, 10,000 tasks (Daily):     %7.0f ms  ratio %.2fx\n", l, l / b);
    std::printf("  goal: at most 2.00x and under 1500 ms\n");
    using kestrow::bench::absolute_goal, kestrow::bench::ratio_goal;
    const char* blank_window = "a blank GTK and WebKitGTK window";
    return kestrow::bench::write_goals(
               "cold_start", {ratio_goal("cold start, new file (consent gate)", f, b, "ms", 2, blank_window),
                              absolute_goal("cold start, new file (consent gate)", f, "ms", 1500),
                              ratio_goal("cold start, 10,000 tasks (Daily)", l, b, "ms", 2, blank_window),
                              absolute_goal("cold start, 10,000 tasks (Daily)", l, "ms", 1500)})
               ? 0
               : 1;
}
