// Everyday actions in the real program (WebKitGTK) on a file of 100,000 tasks whose Inbox is small
// and old, so that its keys sort below those of the large projects: a character typed into Daily's
// quick add, one task added there (into the Inbox and onto Daily), that task completed from its
// Daily row, the completion undone from its toast, the task's page opened and a project of 200
// tasks opened from the sidebar. Each is timed from the driver's real input event (its timestamp)
// to the frame painted once the result is in the document. Seven runs; goal: each at most 100 ms.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "results.h"
#include "shell_harness.h"
#include "window_bench.h"

namespace fs = std::filesystem;

namespace {

// Builds a seeded database, starts the program on it under a virtual X server and drives six user
// actions in a fixed order. The page script installed by measure() does the timing: an arm step
// prepares the page and registers a one-shot listener, the driver then makes the real input, and
// measured() hands back the time. run_action() ties those three together and files the result
// under its Action. The actions of a run share one new task and build on each other, so they can't
// be reordered or run alone. main() prints the spread of the times and passes them on as goals.
constexpr int kRuns = 7;
// Ids and positions are padded to six digits, so their text order matches the numeric order up to
// 999,999 tasks. The goal names in main() spell this number out and have to be changed with it.
constexpr int kTasks = 100'000;
constexpr double kGoalMs = 100;

// Twenty large projects, the Inbox's 30 tasks made first (lowest keys) and "Errands" of 200, every
// fifth task a subtask, a quarter completed, and 8 tasks on today's list.
bool write_file(const fs::path& db) {
    // The task count is spliced in between two raw strings as the end of the recursion. Tasks 1 to
    // 30 go to the Inbox, 31 to 230 to Errands and the rest by i % 20, so task 231 lands in p11.
    // Today's list gets tasks 2, 102 and so on to 702; task 102, for example, gets the daily
    // position a01. The agreed user comes last because the page script waits straight for Daily
    // and doesn't click through an agreement.
    return kestrow::bench::write_migrated_file(db,
                                               R"(
BEGIN;
INSERT INTO projects (id, user_id, name, position, is_inbox) VALUES ('p-inbox', 'local-user', 'Inbox', 'a0', 1);
INSERT INTO projects (id, user_id, name, position) VALUES ('p-errands', 'local-user', 'Errands', 'a1');
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 19)
INSERT INTO projects (id, user_id, name, position) SELECT printf('p%02d', i), 'local-user', 'Area ' || i, printf('a2%02d', i) FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < )" +
                                                   std::to_string(kTasks) + R"()
INSERT INTO tasks (id, user_id, project_id, parent_task_id, title, state, tree_position, flat_position, daily_position)
SELECT printf('t%06d', i), 'local-user',
       CASE WHEN i <= 30 THEN 'p-inbox' WHEN i <= 230 THEN 'p-errands' ELSE printf('p%02d', i % 20) END,
       CASE WHEN i % 5 = 0 AND i NOT IN (31, 231) THEN printf('t%06d', i - 1) END,
       'Task ' || i, CASE WHEN i % 4 = 0 AND i % 100 != 2 THEN 'completed' ELSE 'active' END,
       printf('a0%06dV', i), printf('a0%06dV', i),
       CASE WHEN i % 100 = 2 AND i <= 800 THEN printf('a%02d', i / 100) END
FROM n;
COMMIT;
)" + std::string(kestrow::bench::kAgreedUser),
                                               "everyday_bench");
}

// The page's side: `prepare` and the `arm` steps set up one action and return the element the
// driver clicks (or focus the one it types into); `measured` waits for the action's painted result.
constexpr const char* kSetup = R"JS(
const done = arguments[arguments.length - 1];
(async () => {
  const frame = () => new Promise((r) => requestAnimationFrame(r));
  const until = async (what, check, limit = 30000) => {
    const start = performance.now();
    for (;;) {
      const value = check();
      if (value) return value;
      if (performance.now() - start > limit) throw new Error('waited too long for ' + what);
      await frame();
    }
  };
  const nav = (name) => [...document.querySelectorAll('nav button')].find((b) => b.textContent.trim() === name);
  const input = () => document.querySelector('#task-input-daily');
  const row = (title) => [...document.querySelectorAll('[role="row"][data-task-id]')].find((r) => r.textContent.includes(title));
  const toggle = (title) => row(title)?.querySelector('[role="checkbox"]');
  const toast = (text) => [...document.querySelectorAll('[data-slot="toast"]')].find((t) => t.textContent.includes(text));
  const setValue = (element, value) => {
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(element, value);
    element.dispatchEvent(new Event('input', { bubbles: true }));
  };
  const press = (element, key) => element.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true }));
  await until('Daily', () => window.__KESTROW_IPC__ && input() && nav('Errands'), 120000);
  let pending = null;
  // From the next event of `type` to the frame painted once `ready()` holds.
  const time = (type, ready) => {
    pending = new Promise((resolve, reject) => {
      document.addEventListener(type, (event) => {
        const now = performance.now();
        const start = event.timeStamp > 0 && event.timeStamp <= now ? event.timeStamp : now;
        until(type, ready, 20000).then(frame).then(() => resolve({ ms: performance.now() - start }), reject);
      }, { capture: true, once: true });
    });
  };
  let title = '', before = '';
  window.__everyday = {
    // The title less its last letter in the box, which the driver types next.
    armType: async (name) => {
      title = name;
      const box = input();
      box.focus();
      setValue(box, title.slice(0, -1));
      await until('the typed text', () => box.value === title.slice(0, -1));
      await frame();
      time('keydown', () => box.value === title);
      return {};
    },
    // The line queued, so the driver's Enter adds it.
    armAdd: async () => {
      const box = input();
      press(box, 'Enter');
      await until('the queued line', () => box.value === '');
      time('keydown', () => row(title));
      return {};
    },
    armComplete: async () => {
      const box = await until('the row', () => toggle(title));
      before = box.getAttribute('aria-label');
      time('mousedown', () => !row(title) || toggle(title)?.getAttribute('aria-label') !== before);
      return box;
    },
    armUndo: async () => {
      // Clicked once it has slid into view, as a user can.
      const settled = (t) => t && t.getAnimations().every((a) => a.playState === 'finished') && t;
      const shown = await until('the completion toast', () => settled(toast(`Marked ${title} done.`)));
      const undo = [...shown.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Undo');
      time('mousedown', () => toggle(title)?.getAttribute('aria-label') === before);
      return undo;
    },
    armTaskPage: async () => {
      const eye = await until('the row', () => row(title)?.querySelector('[data-cell="eye"]'));
      time('mousedown', () => [...document.querySelectorAll('section[aria-label="Task detail"] h1')].some((h) => h.textContent.includes(title)));
      return eye;
    },
    armProject: async () => {
      time('mousedown', () => document.querySelector('section[aria-label="Project detail"] [data-task-id]'));
      return nav('Errands');
    },
    measured: () => Promise.race([pending, new Promise((_, reject) => setTimeout(() => reject(new Error('no input event came')), 30000))]),
    daily: async () => {
      nav('Daily').click();
      await until('Daily again', () => input() && row(title));
      await new Promise((r) => setTimeout(r, 300));
      return {};
    },
  };
  return {};
})().then(done, (e) => done({ error: String(e) }));
)JS";

// The steps hang on the page's window object, so kSetup must have run in the same page before the
// first call.
std::optional<nlohmann::json> step(kestrow::testing::WebDriver& driver, const std::string& call,
                                   std::string& error) {
    return kestrow::bench::page_step(driver, "__everyday." + call, error);
}

// The times stay in the order of the runs, one for each run that got through this action.
struct Action {
    const char* name;
    std::vector<double> ms;
};

// Arms the action, makes its input through the driver and reads the time; false on a failure.
bool run_action(kestrow::testing::WebDriver& driver, const std::string& arm,
                const std::function<bool(const nlohmann::json&, std::string&)>& input, Action& into,
                std::string& error) {
    // Arming has to finish before the input is made: the listener that starts the clock is
    // registered there, and an event that came earlier would go unseen.
    auto armed = step(driver, arm, error);
    if (!armed || !input(*armed, error)) {
        error = arm + " " + error;
        return false;
    }
    // The page gives up on a result 20 s after the event, while measured() waits 30 s for the
    // whole. A result that never appears is therefore reported as such, and "no input event came"
    // points to the input itself.
    auto result = step(driver, "measured()", error);
    // measured() is the same call for all six actions, so the arm step's name is what tells which
    // one failed.
    if (!result) error = arm + " " + error;
    if (!result) return false;
    into.ms.push_back((*result)["ms"]);
    return true;
}

// Actions are addressed by position, 0 to 5, so the list must hold them in the order in which
// main() builds it.
bool measure(kestrow::testing::WebDriver& driver, std::vector<Action>& actions, std::string& error) {
    auto ready = driver.execute_async(kSetup, error);
    // A failure inside the script still arrives as a normal result, an object with an "error" key,
    // so its text is copied to where the caller looks for it.
    if (ready && ready->is_object() && ready->contains("error")) error = "setup: " + (*ready)["error"].dump();
    if (!ready || ready->contains("error")) return false;
    // An arm step that found nothing to click gives no element id, and the run then stops here
    // with a reason instead of clicking.
    auto click = [&driver](const nlohmann::json& element, std::string& e) {
        auto id = kestrow::testing::element_id(element);
        if (!id) {
            e = "no element to click";
            return false;
        }
        return driver.click(*id, e);
    };
    // The text is captured by value because the parameter is gone once keys() returns. No element
    // is named, so the keys rely on the focus armType() gave the quick add; armAdd() doesn't set
    // it again.
    auto keys = [&driver](std::string text) {
        return [&driver, text](const nlohmann::json&, std::string& e) { return driver.type_text(text, e); };
    };
    for (int run = 0; run < kRuns; ++run) {
        // Tasks of earlier runs stay in the file, and the page finds rows and toasts by the title
        // they contain, so each run needs its own letter: "Errand run az", then "Errand run bz".
        // The final z is what the driver types. The title goes into a single-quoted script string,
        // so it must hold no quote or backslash.
        const std::string title = std::string("Errand run ") + static_cast<char>('a' + run) + "z";
        // Each step needs what the one before left: the typed title is added, its row completed,
        // and the undo needs the completion's toast and the label saved before it. The daily()
        // calls are untimed and bring back the page that the next action or run starts from.
        const bool ok =
            run_action(driver, "armType('" + title + "')", keys("z"), actions[0], error) &&
            run_action(driver, "armAdd()", keys(kestrow::testing::kEnter), actions[1], error) &&
            run_action(driver, "armComplete()", click, actions[2], error) &&
            run_action(driver, "armUndo()", click, actions[3], error) &&
            run_action(driver, "armTaskPage()", click, actions[4], error) && step(driver, "daily()", error) &&
            run_action(driver, "armProject()", click, actions[5], error) && step(driver, "daily()", error);
        if (!ok) return false;
    }
    return true;
}

}  // namespace

int main() {
    // Declared before the X server, so it is destroyed after it; the server's log lies under its
    // root.
    kestrow::testing::Sandbox logs;
    auto x = kestrow::testing::Xvfb::start(logs.root / "xvfb.log");
    if (!x) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    kestrow::testing::Sandbox box;
    // The file has to be in place before any session of the program starts on this sandbox.
    if (!write_file(box.data() / "kestrow-beta.db")) return 1;
    std::string error;
    // Runs on the same sandbox and display before the measured session, so that cold caches don't
    // weigh on the first run.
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
    // Longer than the script's own limits, the longest being 120 s for Daily to appear at setup,
    // so a stuck page reports what it waited for before the driver cuts it off.
    driver->set_script_timeout(std::chrono::minutes(5));
    // The order must match the indices used in measure(); a swapped entry would print times under
    // the wrong name.
    std::vector<Action> actions = {{"a character typed in Daily's quick add", {}},
                                   {"quick add of one task into the Inbox", {}},
                                   {"a Daily row completed", {}},
                                   {"the completion undone", {}},
                                   {"a task page opened", {}},
                                   {"a project of 200 tasks opened", {}}};
    const bool measured = measure(*driver, actions, error);
    // The session ends here on success and failure alike; the reason for a failure lives on in the
    // error string.
    driver.reset();
    if (!measured) {
        std::fprintf(stderr, "everyday_bench: %s\n", error.c_str());
        return 1;
    }
    std::printf("%d tasks, from the input event to the painted result, %d runs (min / median / max)\n",
                kTasks, kRuns);
    std::vector<kestrow::bench::Goal> goals;
    for (auto& action : actions) {
        // Sorted as a copy, so the goal below still receives the times in run order.
        std::vector<double> sorted = action.ms;
        std::sort(sorted.begin(), sorted.end());
        // With seven runs the median is sorted[3], the exact middle. front() and back() need at
        // least one time, which holds as long as kRuns is 1 or more, since a failed run has
        // already ended the program.
        std::printf("  %-44s %7.1f / %7.1f / %7.1f ms\n", action.name, sorted.front(),
                    sorted[sorted.size() / 2], sorted.back());
        goals.push_back(kestrow::bench::absolute_goal(std::string(action.name) + ", 100,000 tasks", action.ms,
                                                      "ms", kGoalMs));
    }
    return kestrow::bench::write_goals("everyday", goals) ? 0 : 1;
}
