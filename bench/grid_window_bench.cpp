// A project of 1,000 and of 5,000 tasks opened in the real program (WebKitGTK): from the click on
// the project in the sidebar to the painted frame that shows its first rows, the page's reads
// included, against a plain HTML table of the same rows, read through the same bridge, of which it
// draws what a screen shows, in the same page, and against the project's rows fetched alone through the
// bridge. Then one energy cell edited by a key the driver presses, timed from the key's event to the frame
// that shows the new value. Five interleaved runs of each; goals: the grid at most 2x the table, an edit
// painted under 50 ms, and at 5,000 tasks the first rows within 2x their fetch. While the 5,000-task project
// opens, no single task may hold the page's main thread for 200 ms or more: a timer chained from task to task
// measures the longest stretch in which no task of the page could start, which bounds the longest script task
// from above (WebKitGTK offers no long-task entries).

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "results.h"
#include "shell_harness.h"
#include "window_bench.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRuns = 5;
constexpr double kRatioGoal = 2.0;
constexpr double kLongestTaskMs = 200;
constexpr int kLongTaskRows = 5000;
constexpr double kFetchRatioGoal = 2.0;
constexpr double kEditMs = 50;

// A whole-schema file whose user has agreed to the beta, with one project "Bench" of `count` tasks.
bool write_file(const fs::path& db, int count) {
    return kestrow::bench::write_migrated_file(db,
                                               R"(
INSERT INTO projects (id, user_id, name, position) VALUES ('p-bench', 'local-user', 'Bench', 'a0');
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < )" +
                                                   std::to_string(count - 1) + R"()
INSERT INTO tasks (id, user_id, project_id, title, state, time_estimate, tree_position, flat_position)
SELECT printf('t%05d', i), 'local-user', 'p-bench', printf('Task %05d', i + 1), 'active',
       CASE WHEN i % 4 = 0 THEN 30 END, printf('a%05d', i), printf('a%05d', i) FROM n;
)" + std::string(kestrow::bench::kAgreedUser),
                                               "grid_window_bench");
}

// The page's side of a run, one step per call so that the driver can press keys between them:
// the plain table (read and drawn), the project's rows fetched alone (the read its page sends),
// the project opened from the sidebar, one cell edited by keyboard, and back to Daily. Each time is
// from its start to the frame painted after what it waits for is in the document.
constexpr const char* kSetup = R"JS(
const done = arguments[arguments.length - 1];
(async () => {
  const frame = () => new Promise((r) => requestAnimationFrame(r));
  const painted = async (ready, limit) => {
    const start = performance.now();
    do { await frame(); if (performance.now() - start > limit) throw new Error('nothing drawn'); } while (!ready());
    await new Promise((r) => setTimeout(r, 0));
  };
  // The longest gap between turns of a timer chained from task to task while the action runs and
  // for a second after it, when the rest of an opening's (or an edit's) work comes.
  const longestStretch = async (action) => {
    let last = performance.now(), worst = 0, running = true;
    const tick = () => {
      const now = performance.now();
      worst = Math.max(worst, now - last);
      last = now;
      if (running) setTimeout(tick, 0);
    };
    setTimeout(tick, 0);
    const result = await action();
    await new Promise((r) => setTimeout(r, 1000));
    running = false;
    return { ...result, stretch: Math.max(worst, performance.now() - last) };
  };
  const button = (name) => [...document.querySelectorAll('nav button')].find((b) => b.textContent.trim() === name);
  await painted(() => window.__KESTROW_IPC__ && button('Bench') && button('Daily'), 60000);
  const ipc = window.__KESTROW_IPC__;
  const readRows = () => ipc.invoke('db_select', { db: 'sqlite:kestrow-beta.db', operation: 'tasks.select_project_list_rows', params: ['p-bench', 'local-user'] });
  const firstRow = () => document.querySelector('[role="grid"] [role="row"][data-task-id]');
  const energyCell = () => document.querySelector('[role="row"][data-task-id="t00003"] [data-cell="energy"]');
  let edit = null;
  window.__gridBench = {
    table: async () => {
      const plain = await longestStretch(async () => {
        const start = performance.now();
        const rows = await readRows();
        const host = document.createElement('div');
        Object.assign(host.style, { position: 'fixed', inset: '0', overflow: 'auto', zIndex: '99', background: 'white' });
        const t = document.createElement('table');
        // What a screen shows: the rows that fit the window, as the grid's first frame draws them.
        const screenful = Math.ceil(window.innerHeight / 20);
        for (const row of rows.slice(0, screenful)) {
          const tr = t.insertRow();
          for (const value of [row.state, row.title, row.is_next_action ? 'Ready' : '—', row.due_date ?? '—', row.energy_level ?? '—', row.time_estimate ?? '—', 'View']) tr.insertCell().textContent = String(value);
        }
        host.appendChild(t);
        document.body.appendChild(host);
        await painted(() => true, 60000);
        return { ms: performance.now() - start, host };
      });
      plain.host.remove();
      return { ms: plain.ms, stretch: plain.stretch };
    },
    fetch: async () => {
      const start = performance.now();
      const rows = await readRows();
      const ms = performance.now() - start;
      if (!Array.isArray(rows) || rows.length === 0) throw new Error('the project read no rows');
      return { ms, rows: rows.length };
    },
    open: () => longestStretch(async () => {
      const start = performance.now();
      button('Bench').click();
      await painted(firstRow, 60000);
      return { ms: performance.now() - start };
    }),
    // Focuses a row's energy cell and waits for the key the driver presses next: from the key's
    // event to the frame painted once the cell shows another value, then a second for the rest.
    armEdit: async () => {
      const cell = energyCell();
      if (!cell) throw new Error('no energy cell in the project');
      cell.focus();
      if (document.activeElement !== cell) throw new Error('the energy cell took no focus');
      const before = cell.getAttribute('aria-label');
      edit = new Promise((resolve, reject) => {
        document.addEventListener('keydown', (event) => {
          const now = performance.now();
          const start = event.timeStamp > 0 && event.timeStamp <= now ? event.timeStamp : now;
          longestStretch(async () => {
            await painted(() => energyCell()?.getAttribute('aria-label') !== before, 10000);
            return { ms: performance.now() - start, before, after: energyCell().getAttribute('aria-label') };
          }).then(resolve, reject);
        }, { capture: true, once: true });
      });
      return { before };
    },
    edited: () => Promise.race([edit, new Promise((_, reject) => setTimeout(() => reject(new Error('the key never reached the cell')), 20000))]),
    close: async () => {
      button('Daily').click();
      await painted(() => !document.querySelector('[role="grid"] [role="row"][data-task-id="t00000"]'), 60000);
      await new Promise((r) => setTimeout(r, 300));
      return {};
    },
  };
  return {};
})().then(done, (e) => done({ error: String(e) }));
)JS";

// Calls one step of the page's side; nullopt (with the reason in `error`) when it failed.
std::optional<nlohmann::json> step(kestrow::testing::WebDriver& driver, const std::string& name,
                                   std::string& error) {
    return kestrow::bench::page_step(driver, "__gridBench." + name + "()", error);
}

// The measured times of one project size, one entry a run.
struct Times {
    std::vector<double> table, fetch, grid, edit, table_stretch, grid_stretch, edit_stretch;
};

// Runs the steps in turn, `kRuns` times; false (with the reason in `error`) when a step failed.
bool measure(kestrow::testing::WebDriver& driver, Times& times, std::string& error) {
    auto ready = driver.execute_async(kSetup, error);
    if (ready && ready->is_object() && ready->contains("error")) error = "setup: " + (*ready)["error"].dump();
    if (!ready || ready->contains("error")) return false;
    for (int run = 0; run < kRuns; ++run) {
        auto table = step(driver, "table", error);
        auto fetch = table ? step(driver, "fetch", error) : std::nullopt;
        auto grid = fetch ? step(driver, "open", error) : std::nullopt;
        auto armed = grid ? step(driver, "armEdit", error) : std::nullopt;
        if (!armed) return false;
        if (!driver.type_text(" ", error)) return false;
        auto edit = step(driver, "edited", error);
        if (!edit || !step(driver, "close", error)) return false;
        times.table.push_back((*table)["ms"]);
        times.table_stretch.push_back((*table)["stretch"]);
        times.fetch.push_back((*fetch)["ms"]);
        times.grid.push_back((*grid)["ms"]);
        times.grid_stretch.push_back((*grid)["stretch"]);
        times.edit.push_back((*edit)["ms"]);
        times.edit_stretch.push_back((*edit)["stretch"]);
    }
    return true;
}

struct Series {
    double min, median, max;
};

Series series_of(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return {values.front(), values[values.size() / 2], values.back()};
}

}  // namespace

int main() {
    kestrow::testing::Sandbox logs;
    auto x = kestrow::testing::Xvfb::start(logs.root / "xvfb.log");
    if (!x) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    std::vector<kestrow::bench::Goal> goals;
    for (int count : {1000, 5000}) {
        kestrow::testing::Sandbox box;
        if (!write_file(box.data() / "kestrow-beta.db", count)) return 1;
        std::string error;
        if (!kestrow::bench::warm_machine_caches(box, x->display(), error)) {
            std::fprintf(stderr, "an earlier session did not run: %s\n", error.c_str());
            return 1;
        }
        auto driver = kestrow::testing::WebDriver::start(KESTROW_TEST_PROGRAM, {"--automation"},
                                                         box.env(x->display()), box.root, error);
        if (!driver) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        driver->set_script_timeout(std::chrono::minutes(10));
        Times t;
        const bool measured = measure(*driver, t, error);
        driver.reset();
        if (!measured) {
            std::fprintf(stderr, "grid_window_bench: %s\n", error.c_str());
            return 1;
        }
        auto paired = [](const std::vector<double>& measured, const std::vector<double>& baseline) {
            std::vector<kestrow::bench::Run> runs;
            for (std::size_t i = 0; i < measured.size() && i < baseline.size(); ++i)
                runs.push_back({measured[i], baseline[i]});
            return runs;
        };
        std::printf("%d rows, first rows painted, %d interleaved runs (min / median / max)\n", count, kRuns);
        auto line = [](const char* what, const std::vector<double>& values) {
            const Series s = series_of(values);
            std::printf("  %-48s %7.1f / %7.1f / %7.1f ms\n", what, s.min, s.median, s.max);
        };
        line("plain table, rows read, a screen drawn:", t.table);
        line("the project's rows fetched alone:", t.fetch);
        line("project opened in the grid:", t.grid);
        line("energy cell edited, until the new value painted:", t.edit);
        line("longest stretch without a task, plain table:", t.table_stretch);
        line("longest stretch without a task, grid:", t.grid_stretch);
        line("longest stretch without a task, after the edit:", t.edit_stretch);
        std::printf("  goal: the grid at most %.1fx the table; an edit painted under %.0f ms%s\n", kRatioGoal,
                    kEditMs,
                    count == kLongTaskRows
                        ? "; first rows within 2x their fetch and no task of 200 ms or more while it opens"
                        : "");
        const std::string rows = std::to_string(count) + " rows";
        goals.push_back(kestrow::bench::ratio_goal("grid first render in WebKitGTK, " + rows,
                                                   paired(t.grid, t.table), "ms", kRatioGoal,
                                                   "a plain table of the same rows in the same page"));
        if (count == kLongTaskRows) {
            goals.push_back(kestrow::bench::absolute_goal(
                "longest script task (bounded from above) while a project of " + rows + " opens",
                t.grid_stretch, "ms", kLongestTaskMs));
            goals.push_back(kestrow::bench::ratio_goal("project of " + rows + " opened, first rows painted",
                                                       paired(t.grid, t.fetch), "ms", kFetchRatioGoal,
                                                       "the fetch of its rows through the bridge"));
        }
        goals.push_back(
            kestrow::bench::absolute_goal("cell edit repaint in WebKitGTK, " + rows, t.edit, "ms", kEditMs));
    }
    return kestrow::bench::write_goals("grid_window", goals) ? 0 : 1;
}
