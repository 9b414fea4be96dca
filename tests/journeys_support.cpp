/*
 * Drives the real program for the journey tests. Page actions become JavaScript: a path of role
 * and name steps is turned into JSON, joined to the page helpers and sent by `run` through the
 * WebDriver session in `driver_`. Windows, native dialogs and screenshots go through the shared X
 * display, while the database, logs and backups are read from disk, so those work without a
 * session. `start` must come before a page call; `stop` and `close_window` end the session.
 */
#include "journeys_support.h"

#include <sqlite3.h>

#include <algorithm>
#include <fstream>
#include <thread>

#ifndef KESTROW_TEST_PROGRAM
#error "KESTROW_TEST_PROGRAM must name the test program"
#endif
#if !defined(KESTROW_TEST_ARTIFACT_DIR)
#error "KESTROW_TEST_ARTIFACT_DIR must name the folder for screenshots"
#endif

namespace kestrow::journeys {

namespace fs = std::filesystem;
using kestrow::testing::shared_display;
using nlohmann::json;

namespace {

// Roles and accessible names as a screen reader would read them, for the markup this interface
// uses: explicit roles first, then the elements' own roles; names from aria-labelledby, aria-label,
// labels, then the text.
const char* kPageHelpers = R"JS(
const done = arguments[arguments.length - 1];
const K = (() => {
  const norm = (s) => (s || '').replace(/\s+/g, ' ').trim();
  const own = (e) => {
    const t = e.tagName.toLowerCase();
    if (t === 'button') return 'button';
    if (t === 'a' && e.hasAttribute('href')) return 'link';
    if (t === 'input') {
      const type = (e.getAttribute('type') || 'text').toLowerCase();
      if (type === 'checkbox') return 'checkbox';
      if (type === 'radio') return 'radio';
      if (['button', 'submit', 'reset'].includes(type)) return 'button';
      if (type === 'number') return 'spinbutton';
      if (type === 'search') return 'searchbox';
      return type === 'hidden' ? '' : 'textbox';
    }
    if (t === 'textarea') return 'textbox';
    if (/^h[1-6]$/.test(t)) return 'heading';
    if (t === 'ul' || t === 'ol') return 'list';
    if (t === 'li') return 'listitem';
    if (t === 'main') return 'main';
    if (t === 'nav') return 'navigation';
    if (t === 'dialog') return 'dialog';
    if (t === 'select') return 'combobox';
    if (t === 'section' && (e.hasAttribute('aria-label') || e.hasAttribute('aria-labelledby'))) return 'region';
    if (e.getAttribute('contenteditable') === 'true') return 'textbox';
    return '';
  };
  const role = (e) => (e.getAttribute('role') || '').split(' ')[0] || own(e);
  const name = (e) => {
    const by = e.getAttribute('aria-labelledby');
    if (by) return norm(by.split(/\s+/).map((id) => document.getElementById(id)?.textContent || '').join(' '));
    const label = e.getAttribute('aria-label');
    if (label) return norm(label);
    if (e.labels && e.labels.length) return norm([...e.labels].map((l) => l.textContent).join(' '));
    if (['input', 'textarea'].includes(e.tagName.toLowerCase())) return norm(e.getAttribute('placeholder') || e.getAttribute('title'));
    return norm(e.textContent) || norm(e.getAttribute('title'));
  };
  const visible = (e) => {
    const r = e.getBoundingClientRect();
    const style = getComputedStyle(e);
    return r.width > 0 && r.height > 0 && style.visibility !== 'hidden';
  };
  const fits = (want, got) => want === null || (typeof want === 'string' ? want === got : new RegExp(want.re).test(got));
  const within = (scope, step) => [...scope.querySelectorAll('*')].filter((e) => role(e) === step.role && fits(step.name, name(e)) && visible(e));
  const find = (path) => {
    let scope = document;
    for (const step of path) {
      const hits = within(scope, step);
      const hit = hits[step.nth < 0 ? hits.length + step.nth : step.nth];
      if (!hit) return null;
      scope = hit;
    }
    return scope;
  };
  const shown = () => (document.body ? document.body.innerText : '').slice(0, 1500);
  const until = (test, ms) => new Promise((resolve) => {
    const end = Date.now() + ms;
    const tick = () => {
      let v = null;
      try { v = test(); } catch (e) { v = null; }
      if (v) return resolve(v);
      if (Date.now() > end) return resolve(null);
      setTimeout(tick, 50);
    };
    tick();
  });
  const focusedName = () => (document.activeElement ? name(document.activeElement) : '');
  // What a failed search could have meant: the named elements with a role that are on screen.
  const named = () => [...document.querySelectorAll('*')].filter((e) => role(e) && visible(e))
    .map((e) => role(e) + ': ' + name(e).slice(0, 80)).slice(0, 120);
  return { find, name, role, shown, until, focusedName, named };
})();
)JS";

std::string program() { return KESTROW_TEST_PROGRAM; }

}  // namespace

// `fits` in the page helpers compares a plain string with the whole name but tests this object as
// an unanchored pattern: `re("manual")` matches a name that contains "manual" anywhere. A null
// name matches every element of the role.
json re(const std::string& pattern) { return {{"re", pattern}}; }

// The assertions here return from this method only, so a test goes on after a failed start; `run`,
// `type` and `press` therefore check `driver_` themselves. End an earlier session with `stop` or
// `close_window` before starting again.
void Journey::start(const std::vector<std::string>& args) {
    ASSERT_FALSE(shared_display().empty()) << "Xvfb did not start";
    std::vector<std::string> all = {"--automation"};
    all.insert(all.end(), args.begin(), args.end());
    std::string error;
    driver_ =
        kestrow::testing::WebDriver::start(program(), all, box_.env(shared_display()), box_.root, error);
    ASSERT_NE(driver_, nullptr) << error << "\n" << program_log();
    // Longer than the longest wait the tests ask of the page (90 s), so `K.until` gives its own
    // answer before the driver cuts the script off.
    ASSERT_TRUE(driver_->set_script_timeout(std::chrono::seconds(150)));
    // `K.until` resolves with the value of the test, here the result of the `readyState`
    // comparison, so success is exactly `true` and a timeout is null.
    json ready =
        run("K.until(() => window.__KESTROW_IPC__ && document.readyState === 'complete', 60000).then(done);");
    ASSERT_EQ(ready, json(true)) << "the page did not load";
}

// Does nothing when no session is held. It sends no close request, which suits a program that was
// killed and has no window left.
void Journey::stop() { driver_.reset(); }

::testing::AssertionResult Journey::close_window() {
    // With no window to ask, the method returns before `driver_` is released, so the session is
    // still held.
    if (!kestrow::testing::send_close_request(shared_display(), "Kestrow"))
        return ::testing::AssertionFailure() << "no window to close";
    bool gone = kestrow::testing::wait_until(
        [] { return !kestrow::testing::window_with_title_exists(shared_display(), "Kestrow"); },
        std::chrono::seconds(20));
    // Released only after the wait, which gives the program up to 20 seconds to end by itself, and
    // released even if the window stayed open. Page calls fail from here until the next `start`.
    driver_.reset();
    if (!gone) return ::testing::AssertionFailure() << "the window stayed open after the close request";
    return ::testing::AssertionSuccess();
}

// Runs the program as a plain child, without `--automation` and without touching `driver_`, so the
// page helpers cannot reach it. The caller owns the child and must check for null; its error
// output becomes part of `program_log`.
std::unique_ptr<kestrow::testing::ChildProcess> Journey::launch(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {program()};
    argv.insert(argv.end(), args.begin(), args.end());
    return kestrow::testing::ChildProcess::start(argv, box_.env(shared_display()), box_.root / "killed.out",
                                                 box_.root / "killed.err");
}

std::optional<int> Journey::run_until_it_stops(const std::vector<std::string>& args,
                                               std::chrono::seconds limit) {
    // An empty result means either that the program did not start or that it was still running at
    // the limit; in the second case it is killed before returning.
    auto child = launch(args);
    if (!child) return std::nullopt;
    auto code = child->wait(limit);
    if (!code) child->kill_now();
    return code;
}

// The body must call `done`, or the script ends only at the script timeout. On failure the answer
// is the string "no answer", which is neither null nor true, so callers that take one of those as
// success do not mistake it.
json Journey::run(const std::string& body) {
    // A failed start leaves no driver; its assertion already said why.
    if (!driver_) {
        ADD_FAILURE() << "the program is not running";
        return json("no answer");
    }
    std::string error;
    // A page that reloads under a waiting script (after a restore, a start fresh) ends the script;
    // it runs again on the new page.
    for (int attempt = 0; attempt < 40; ++attempt) {
        // Cleared so that the text of an earlier attempt cannot decide whether to try again. The
        // whole body is sent each time: a wait begins again with its full limit, and a body that
        // changes something may act more than once.
        error.clear();
        auto v = driver_->execute_async(std::string(kPageHelpers) + body, error);
        if (v) return *v;
        // Only the two errors of a page going away are worth another try. The pauses add up to at
        // most 40 × 500 ms = 20 s, besides the time the scripts take.
        if (error.find("unload") == std::string::npos && error.find("no such frame") == std::string::npos)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    ADD_FAILURE() << error;
    return json("no answer");
}

::testing::AssertionResult Journey::shows(const std::string& text, int seconds) {
    // The answer is null when the text was found, otherwise the first 1500 characters of the
    // visible page for the failure message. `dump` writes the text as a quoted literal, so quotes
    // in it cannot break the script.
    json seen =
        run("K.until(() => document.body && document.body.innerText.includes(" + json(text).dump() + "), " +
            std::to_string(seconds * 1000) + ").then((hit) => done(hit ? null : K.shown()));");
    if (seen.is_null()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "\"" << text << "\" not shown; the page shows " << seen.dump();
}

std::string Journey::element(const Path& path, int seconds) {
    // Each step is searched inside the element the step before it found. `nth` counts from 0, or
    // from the end when negative: with three hits, -1 gives 3 - 1 = 2, the last one. A path that
    // is not found in time gives an empty string.
    json steps = json::array();
    for (const auto& step : path)
        steps.push_back({{"role", step.role}, {"name", step.name}, {"nth", step.nth}});
    json found = run("K.until(() => K.find(" + steps.dump() + "), " + std::to_string(seconds * 1000) +
                     ").then((e) => done(e || null));");
    return kestrow::testing::element_id(found).value_or("");
}

::testing::AssertionResult Journey::present(const Path& path, int seconds) {
    if (!element(path, seconds).empty()) return ::testing::AssertionSuccess();
    json steps = json::array();
    for (const auto& step : path)
        steps.push_back({{"role", step.role}, {"name", step.name}, {"nth", step.nth}});
    // This list is taken after the wait has run out: up to 120 visible elements with their roles
    // and names, so a misspelt name or a wrong role can be seen in the message.
    return ::testing::AssertionFailure()
           << "no " << steps.dump() << "; on screen: " << run("done(K.named());").dump();
}

// True as soon as any step of the path fails to match, so a vanished parent counts, and so does a
// path that was never there. Wait for the element with `present` first if its disappearance is
// what matters.
bool Journey::gone(const Path& path, int seconds) {
    json steps = json::array();
    for (const auto& step : path)
        steps.push_back({{"role", step.role}, {"name", step.name}, {"nth", step.nth}});
    return run("K.until(() => !K.find(" + steps.dump() + "), " + std::to_string(seconds * 1000) +
               ").then((g) => done(!!g));") == json(true);
}

void Journey::click(const Path& path) {
    ASSERT_TRUE(present(path));
    std::string error;
    // `present` gives only a verdict, so the path is looked up again for the element id the driver
    // needs.
    ASSERT_TRUE(driver_->click(element(path, 1), error)) << error;
}

void Journey::focus(const Path& path) {
    ASSERT_TRUE(present(path));
    json steps = json::array();
    for (const auto& step : path)
        steps.push_back({{"role", step.role}, {"name", step.name}, {"nth", step.nth}});
    // Asks the page whether the element really took the focus, since `focus()` on one that cannot
    // hold it fails silently.
    ASSERT_EQ(run("const e = K.find(" + steps.dump() + "); e.focus(); done(document.activeElement === e);"),
              json(true));
}

// Takes no path, so the test has to place the focus first, usually with `focus`.
void Journey::type(const std::string& text) {
    ASSERT_NE(driver_, nullptr) << "the program is not running";
    std::string error;
    ASSERT_TRUE(driver_->type_text(text, error)) << error;
}

// The keys of one call form one chord; pressing Enter twice takes two calls.
void Journey::press(const std::vector<std::string>& chord) {
    ASSERT_NE(driver_, nullptr) << "the program is not running";
    std::string error;
    ASSERT_TRUE(driver_->press_chord(chord, error)) << error;
}

// Does not wait, and a missing element gives the same empty string as an element without text. Use
// `present` first when the difference matters.
std::string Journey::text_of(const Path& path) {
    json steps = json::array();
    for (const auto& step : path)
        steps.push_back({{"role", step.role}, {"name", step.name}, {"nth", step.nth}});
    json t = run("const e = K.find(" + steps.dump() + "); done(e ? e.innerText : '');");
    return t.is_string() ? t.get<std::string>() : "";
}

::testing::AssertionResult Journey::focus_on(const std::string& name, int seconds) {
    // Compares the accessible name of the focused element, exactly, and waits because the focus
    // may move a little after the page changes. Null means it matched; otherwise the answer is the
    // name that has the focus.
    json seen = run("K.until(() => K.focusedName() === " + json(name).dump() + ", " +
                    std::to_string(seconds * 1000) + ").then((hit) => done(hit ? null : K.focusedName()));");
    if (seen.is_null()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "the focus is on " << seen.dump() << ", not on \"" << name << "\"";
}

// A command the program refuses comes back as `{err: ...}` and does not fail the test by itself,
// so the caller must look at which of `ok` and `err` is there.
json Journey::invoke(const std::string& command, const json& args) {
    return run("window.__KESTROW_IPC__.invoke(" + json(command).dump() + ", " + args.dump() +
               ").then((v) => done({ok: v}), (e) => done({err: e}));");
}

// Goes through the program's own command and so needs a running page, unlike `rows`, which reads
// the file from the test. The answer has the `ok` or `err` form of `invoke`.
json Journey::select(const std::string& operation, const json& params) {
    return invoke("db_select",
                  {{"db", "sqlite:kestrow-beta.db"}, {"operation", operation}, {"params", params}});
}

std::vector<std::string> Journey::rows(const std::string& sql) const {
    return kestrow::testing::read_rows(db_file(), sql);
}

void Journey::write_to_database(const std::string& sql) const {
    sqlite3* db = nullptr;
    // Without the create flag, a missing database is a failure here and not a new empty file.
    ASSERT_EQ(sqlite3_open_v2(db_file().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    char* message = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    // Copied before `sqlite3_free` releases it; the pointer stays null when there was no error.
    std::string why = message != nullptr ? message : "";
    sqlite3_free(message);
    sqlite3_close_v2(db);
    // Checked last because a failed assertion returns at once, which would skip freeing the
    // message and closing the database.
    ASSERT_EQ(rc, SQLITE_OK) << why;
}

// Only for a data folder where nobody has agreed yet. Later starts open on Daily, and this would
// then wait 90 seconds for the gate and fail.
void Journey::agree_to_start() {
    ASSERT_TRUE(shows("Before you start the beta", 90));
    click({{"button", "Agree and continue"}});
    ASSERT_TRUE(present({{"region", "Daily view"}}, 30));
}

void Journey::keep_screenshot(const std::string& name) {
    // A frame callback runs before its frame is painted, so the second one shows that the first
    // frame has been through; the fonts come before both, as their arrival changes the layout.
    run("document.fonts.ready.then(() => requestAnimationFrame(() => requestAnimationFrame(() => "
        "setTimeout(done, 200))));");
    std::optional<kestrow::testing::Screenshot> shot, previous;
    // The window is repainted a little after the page changes: two equal captures in a row.
    kestrow::testing::wait_until(
        [&] {
            previous = std::move(shot);
            shot = kestrow::testing::capture_window(shared_display(), "Kestrow");
            // The first pass has no earlier capture, so at least two are taken. More than two
            // colours rules out a window that is still blank. The result of the wait is not
            // checked: after 10 seconds the last capture is kept even if the window is still
            // changing.
            return shot && previous && shot->distinct_colours() > 2 && shot->rgb == previous->rgb;
        },
        std::chrono::seconds(10));
    ASSERT_TRUE(shot.has_value()) << "the window could not be captured";
    ASSERT_TRUE(kestrow::testing::write_png(*shot, fs::path(KESTROW_TEST_ARTIFACT_DIR) / (name + ".png")));
}

::testing::AssertionResult Journey::accept_native_dialog(const std::string& title) {
    if (!kestrow::testing::wait_until(
            [&] { return kestrow::testing::window_with_title_exists(shared_display(), title); },
            std::chrono::seconds(20)))
        return ::testing::AssertionFailure() << "no native dialog \"" << title << "\"";
    // Tab moves the focus once and space presses what it lands on, so this relies on the accepting
    // button being one Tab away from where the dialog opens.
    if (!kestrow::testing::type_keys_into_window(shared_display(), title, {"Tab", "space"}))
        return ::testing::AssertionFailure() << "the dialog \"" << title << "\" went away";
    // Waits for the dialog to go, so that the steps after it do not run while it is still open.
    if (!kestrow::testing::wait_until(
            [&] { return !kestrow::testing::window_with_title_exists(shared_display(), title); },
            std::chrono::seconds(10)))
        return ::testing::AssertionFailure() << "the dialog \"" << title << "\" did not take the answer";
    return ::testing::AssertionSuccess();
}

std::string Journey::program_log() const {
    // The two logs are joined file by file, not by time: lines from `launch` come last even if
    // that run was earlier.
    return kestrow::testing::read_text(box_.root / "driver.err") +
           kestrow::testing::read_text(box_.root / "killed.err");
}

std::vector<fs::path> Journey::backups(const std::string& prefix) const {
    std::vector<fs::path> found;
    // With the error code, a backup folder that does not exist yet gives an empty list and no
    // exception.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(box_.data() / "backups", ec))
        if (entry.path().filename().string().starts_with(prefix)) found.push_back(entry.path());
    // Directory order is unspecified. Sorting by path lets a caller take `back()` as the newest,
    // which holds as long as names with the same prefix sort by time.
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace kestrow::journeys
