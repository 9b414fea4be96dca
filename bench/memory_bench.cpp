// Memory over a session of scripted work in the real program (WebKitGTK): a new file started and
// agreed to, then, over and over, a task added on Daily by quick add, completed, the completion
// undone, its page opened and its title edited, a project opened, back to Daily and the task taken
// off the day. The program's processes (the host and the WebKit processes it starts) are measured
// as resident set size after a first minute of the same work, then every 30 seconds to the end,
// beside a bare GTK and WebKitGTK window with a blank page under the same X server; the
// proportional set and the dirty private pages are printed beside it. Five minutes by default,
// which shows the slope; KESTROW_MEMORY_BENCH_MINUTES=30 for the long form.
// Goals: the end within 1.1x of the start, and at most 1.5x the blank window.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "results.h"
#include "shell_harness.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr double kGrowthGoal = 1.1;
constexpr double kBlankGoal = 1.5;
constexpr int kChunkSeconds = 30;
constexpr int kWarmUpSeconds = 60;

struct Process {
    pid_t pid;
    pid_t parent;
    std::string name;
};

std::vector<Process> all_processes() {
    std::vector<Process> out;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string id = entry.path().filename();
        if (id.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // The name sits in parentheses and may hold spaces; the parent follows the state.
        auto open = line.find('('), close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        pid_t parent = 0;
        char state = 0;
        if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) != 2) continue;
        out.push_back({static_cast<pid_t>(std::stoi(id)), parent, line.substr(open + 1, close - open - 1)});
    }
    return out;
}

// One process's memory in kB. The resident set counts every shared page it maps in full; the
// proportional set divides each shared page among the processes mapping it, so it moves with
// whatever else runs on the machine; the dirty private pages (heaps, stacks, written data) are the
// process's own whatever else runs.
struct Footprint {
    long rss = 0;
    long pss = 0;
    long private_dirty = 0;
};

Footprint footprint_kb(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
    Footprint f;
    std::string line;
    char key[64];
    long value = 0;
    // The first line names the range rolled up; the rest are "Key:   value kB".
    while (std::getline(in, line)) {
        if (std::sscanf(line.c_str(), "%63s %ld", key, &value) != 2) continue;
        const std::string_view k = key;
        if (k == "Rss:") f.rss = value;
        if (k == "Pss:") f.pss = value;
        if (k == "Private_Dirty:") f.private_dirty = value;
    }
    return f;
}

struct Megabytes {
    double rss = 0;
    double pss = 0;
    double dirty = 0;
};

struct Memory {
    Megabytes total;                           // the goals compare the resident sets
    std::map<std::string, Megabytes> by_name;  // summed over processes of the same name
};

// Every process below `root` but the X server with whatever it starts (its keymap compiler) and the
// driver (the program it starts is counted).
Memory memory_below(pid_t root) {
    auto list = all_processes();
    std::vector<pid_t> inside{root};
    std::vector<const Process*> counted;
    for (std::size_t i = 0; i < inside.size(); ++i)
        for (const auto& p : list) {
            if (p.parent != inside[i] || p.name == "Xvfb") continue;
            inside.push_back(p.pid);
            if (p.name != "WebKitWebDriver") counted.push_back(&p);
        }
    Memory m;
    for (const Process* p : counted) {
        const Footprint f = footprint_kb(p->pid);
        const Megabytes mb{f.rss / 1024.0, f.pss / 1024.0, f.private_dirty / 1024.0};
        for (Megabytes* sum : {&m.total, &m.by_name[p->name]}) {
            sum->rss += mb.rss;
            sum->pss += mb.pss;
            sum->dirty += mb.dirty;
        }
    }
    return m;
}

// Resident set first, then proportional and dirty private: "name 230.1/150.2/120.3".
std::string describe(const Memory& m) {
    std::string out;
    char buffer[128];
    for (const auto& [name, mb] : m.by_name) {
        std::snprintf(buffer, sizeof buffer, "%s%s %.1f/%.1f/%.1f", out.empty() ? "" : ", ", name.c_str(),
                      mb.rss, mb.pss, mb.dirty);
        out += buffer;
    }
    std::snprintf(buffer, sizeof buffer, "%.1f MB, pss %.1f, dirty %.1f (rss/pss/dirty: ", m.total.rss,
                  m.total.pss, m.total.dirty);
    return buffer + out + ")";
}

std::optional<Memory> blank_window_memory(const std::string& display, const fs::path& dir) {
    kestrow::testing::Sandbox box;
    // WebKit writes the page's console to standard error; both streams go to one file.
    auto out = dir / "blank.out";
    auto blank = kestrow::testing::ChildProcess::start({BLANK_WINDOW_PATH}, box.env(display), out, out);
    if (!blank) return std::nullopt;
    bool drawn = kestrow::testing::wait_until(
        [&] {
            return kestrow::testing::read_text(out).find("[boot] first screen drawn") != std::string::npos;
        },
        std::chrono::seconds(60));
    if (!drawn) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::seconds(3));
    Memory m = memory_below(getpid());
    blank->kill_now();
    blank->wait(std::chrono::seconds(10));
    return m;
}

// The gate agreed to; resolves once Daily's quick add is there.
constexpr const char* kAgree = R"JS(
const done = arguments[arguments.length - 1];
(async () => {
  const start = performance.now();
  const tick = () => new Promise((r) => setTimeout(r, 20));
  for (;;) {
    if (document.querySelector('#task-input-daily')) return true;
    const agree = [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Agree and continue');
    if (agree) agree.click();
    if (performance.now() - start > 120000) throw new Error('Daily never showed its quick add');
    await tick();
  }
})().then(done, (e) => done({ error: String(e) }));
)JS";

// `seconds` of the work, from task number `first`; resolves with the number done.
constexpr const char* kWork = R"JS(
const done = arguments[arguments.length - 1];
(async () => {
  const end = performance.now() + seconds * 1000;
  const tick = () => new Promise((r) => setTimeout(r, 10));
  const until = async (what, check) => {
    const start = performance.now();
    for (;;) {
      const value = check();
      if (value) return value;
      if (performance.now() - start > 30000) throw new Error(`waited too long for ${what} (${onScreen()})`);
      await tick();
    }
  };
  // What a failed wait found, so a rare failure says where the loop stood.
  let watched = '';
  const onScreen = () => {
    const row = todayRow(watched);
    const toasts = [...document.querySelectorAll('[data-slot="toast"]')].map((t) => t.textContent.trim());
    const rows = document.querySelectorAll('[role="row"][data-task-id]').length;
    // The sidebar's groups are labelled sections too.
    const page = document.querySelector('section[aria-label]:not(.sidebar-card)')?.getAttribute('aria-label');
    const state = row ? row.querySelector('[role="checkbox"]')?.getAttribute('aria-label') : 'not shown';
    return `page ${page}; ${watched}: ${state}; toasts ${JSON.stringify(toasts)}; ${rows} rows`;
  };
  const nav = (name) => [...document.querySelectorAll('nav button')].find((b) => b.textContent.trim() === name);
  const setValue = (input, value) => {
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, value);
    input.dispatchEvent(new Event('input', { bubbles: true }));
  };
  const press = (element, key) => element.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true }));
  const todayRow = (title) => [...document.querySelectorAll('[role="row"][data-task-id]')].find((r) => r.textContent.includes(title));
  const toast = (text) => [...document.querySelectorAll('[data-slot="toast"]')].find((t) => t.textContent.includes(text));
  let n = first;
  while (performance.now() < end) {
    const title = `Loop ${n}x`;
    watched = title;
    const input = await until('quick add', () => document.querySelector('#task-input-daily'));
    input.focus();
    setValue(input, title);
    await until('the typed title', () => input.value === title);
    press(input, 'Enter');
    await until('the queued line', () => input.value === '');
    press(input, 'Enter');
    let row = await until('the new row', () => todayRow(title));

    row.querySelector('[role="checkbox"]').click();
    const marked = await until('the completion toast', () => toast(`Marked ${title} done.`));
    [...marked.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Undo').click();
    await until('the row back after undo', () => !toast(`Marked ${title} done.`) && todayRow(title));

    todayRow(title).querySelector('[data-cell="eye"]').click();
    const heading = await until('the task page', () => {
      const b = document.querySelector('section[aria-label="Task detail"] h1 [aria-label="Task title. Press Enter to edit."]');
      return b && b.textContent.includes(title) && b;
    });
    heading.click();
    const box = await until('the title box', () => document.querySelector('section[aria-label="Task detail"] h1 input'));
    const edited = `${title} edited`;
    setValue(box, edited);
    await until('the edited title', () => box.value === edited);
    press(box, 'Enter');
    await until('the saved title', () => {
      const b = document.querySelector('section[aria-label="Task detail"] h1 [aria-label="Task title. Press Enter to edit."]');
      return b && b.textContent.includes(edited);
    });

    nav('Getting Started').click();
    await until('the project', () => document.querySelector('section[aria-label="Project detail"] [data-task-id]'));
    nav('Daily').click();
    row = await until('Daily again', () => document.querySelector('#task-input-daily') && todayRow(edited));
    row.querySelector(`[aria-label="Remove ${edited} from today"]`).click();
    await until('the row off the day', () => !todayRow(edited));
    n += 1;
  }
  return { done: n - first };
})().then(done, (e) => done({ error: String(e) }));
)JS";

}  // namespace

int main() {
    int minutes = 5;
    if (const char* m = std::getenv("KESTROW_MEMORY_BENCH_MINUTES"); m != nullptr && std::atoi(m) > 0)
        minutes = std::atoi(m);
    kestrow::testing::Sandbox logs;
    auto x = kestrow::testing::Xvfb::start(logs.root / "xvfb.log");
    if (!x) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    auto blank = blank_window_memory(x->display(), logs.root);
    if (!blank) {
        std::fprintf(stderr, "memory_bench: the blank window did not draw\n");
        return 1;
    }
    std::printf("blank window: %s\n", describe(*blank).c_str());

    kestrow::testing::Sandbox box;
    std::string error;
    auto driver = kestrow::testing::WebDriver::start(KESTROW_TEST_PROGRAM, {"--automation"},
                                                     box.env(x->display()), box.root, error);
    if (!driver || !driver->wait_for_bridge(error)) {
        std::fprintf(stderr, "memory_bench: %s\n", error.c_str());
        return 1;
    }
    driver->set_script_timeout(std::chrono::minutes(5));
    auto run = [&](const std::string& script) -> std::optional<nlohmann::json> {
        auto result = driver->execute_async(script, error);
        if (!result || (result->is_object() && result->contains("error"))) {
            std::fprintf(stderr, "memory_bench: %s\n", result ? result->dump().c_str() : error.c_str());
            return std::nullopt;
        }
        return result;
    };
    if (!run(kAgree)) return 1;

    int next = 0;
    auto work = [&](int seconds) -> bool {
        auto result = run("const seconds = " + std::to_string(seconds) + ", first = " + std::to_string(next) +
                          ";\n" + kWork);
        if (!result) return false;
        next += (*result)["done"].get<int>();
        return true;
    };
    if (!work(kWarmUpSeconds)) return 1;
    const Memory start = memory_below(getpid());
    std::printf("after the first minute (%d tasks): %s\n", next, describe(start).c_str());
    Memory end = start;
    double lowest = start.total.rss, highest = start.total.rss;
    const auto until = Clock::now() + std::chrono::minutes(minutes);
    while (Clock::now() < until) {
        if (!work(kChunkSeconds)) return 1;
        end = memory_below(getpid());
        lowest = std::min(lowest, end.total.rss);
        highest = std::max(highest, end.total.rss);
        std::printf("  %4d tasks: %s\n", next, describe(end).c_str());
        std::fflush(stdout);
    }
    driver.reset();

    const std::string span = std::to_string(minutes) + " minutes";
    std::printf(
        "after %s: %.2fx the start (goal: at most %.1fx), %.2fx the blank window (goal: at most %.1fx)\n",
        span.c_str(), end.total.rss / start.total.rss, kGrowthGoal, end.total.rss / blank->total.rss,
        kBlankGoal);
    // For reading beside the goals: the same two ratios without shared pages counted twice.
    std::printf("  proportional: %.2fx the start, %.2fx the blank window; dirty private: %.2fx, %.2fx\n",
                end.total.pss / start.total.pss, end.total.pss / blank->total.pss,
                end.total.dirty / start.total.dirty, end.total.dirty / blank->total.dirty);
    // The web process hands memory back in steps, so one sample may fall anywhere in its swing.
    std::printf("  every sample from the start on: %.1f-%.1f MB, %.2f-%.2fx the blank window\n", lowest,
                highest, lowest / blank->total.rss, highest / blank->total.rss);
    std::vector<kestrow::bench::Goal> goals{
        kestrow::bench::ratio_goal("memory after " + span + " of scripted work, against its start",
                                   end.total.rss, start.total.rss, "MB", kGrowthGoal,
                                   "the same session after its first minute"),
        kestrow::bench::ratio_goal("memory after " + span + " of scripted work, against a blank window",
                                   end.total.rss, blank->total.rss, "MB", kBlankGoal,
                                   "a bare GTK and WebKitGTK window with a blank page"),
    };
    return kestrow::bench::write_goals("memory", goals) ? 0 : 1;
}
