#pragma once
// What the benchmarks that drive the real program share: a whole-schema file filled by a script,
// one call of the page-side object a benchmark installs, made through the driver, and an earlier
// session that leaves the machine's caches as a user's earlier day would.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "migrations_support.h"
#include "shell_harness.h"

namespace kestrow::bench {

// The preferences of a user who agreed to the beta and has been through the first start.
inline constexpr const char* kAgreedUser = R"(
INSERT INTO user_preferences (id, analytics_agreed_at, analytics_install_id, analytics_enabled, tutorial_seeded, first_launch_complete)
VALUES (1, '2026-01-01T00:00:00.000Z', '00000000-0000-4000-8000-000000000000', 0, 1, 1);
)";

// Every migration applied to a new file at `db`, then `script`; false (with `who` and the reason on
// standard error) when either failed.
inline bool write_migrated_file(const std::filesystem::path& db, const std::string& script, const char* who) {
    namespace mt = kestrow::migrations_test;
    std::filesystem::create_directories(db.parent_path());
    auto handle = mt::open_database(db);
    auto migrations = mt::read_migrations(KESTROW_MIGRATIONS_DIR);
    auto outcome = mt::apply_migrations(handle.get(), migrations, 0, migrations.size());
    if (outcome.failure) {
        std::fprintf(stderr, "%s: %s\n", who, outcome.failure->c_str());
        return false;
    }
    auto failed = mt::execute_script(handle.get(), script);
    if (failed) std::fprintf(stderr, "%s: %s\n", who, failed->c_str());
    return !failed;
}

// Awaits `window.<call>` in the page; nullopt (with the reason in `error`) when it failed.
inline std::optional<nlohmann::json> page_step(kestrow::testing::WebDriver& driver, const std::string& call,
                                               std::string& error) {
    auto result = driver.execute_async(
        "const done = arguments[arguments.length - 1];\n"
        "Promise.resolve().then(() => window." +
            call + ").then(done, (e) => done({ error: String(e) }));",
        error);
    if (result && result->is_object() && result->contains("error")) {
        error = call + ": " + (*result)["error"].dump();
        return std::nullopt;
    }
    if (!result) error = call + ": " + error;
    return result;
}

// A session before the measured one, on a new file of its own but with `box`'s cache folder: it
// agrees to the beta and opens the tutorial's project. The graphics driver keeps the shaders it
// compiles there, so the measured session's first opening of a page is the session's first, not the
// machine's (without a GPU, compiling them took 60-120 ms of a first project opening).
inline bool warm_machine_caches(const kestrow::testing::Sandbox& box, const std::string& display,
                                std::string& error) {
    kestrow::testing::Sandbox earlier;
    auto env = earlier.env(display);
    env["XDG_CACHE_HOME"] = (box.root / "cache").string();
    auto driver =
        kestrow::testing::WebDriver::start(KESTROW_TEST_PROGRAM, {"--automation"}, env, earlier.root, error);
    if (!driver || !driver->wait_for_bridge(error)) return false;
    driver->set_script_timeout(std::chrono::minutes(2));
    auto result = driver->execute_async(R"JS(
const done = arguments[arguments.length - 1];
(async () => {
  const frame = () => new Promise((r) => requestAnimationFrame(r));
  const start = performance.now();
  const until = async (what, check) => {
    for (;;) {
      const value = check();
      if (value) return value;
      if (performance.now() - start > 90000) throw new Error('waited too long for ' + what);
      await frame();
    }
  };
  const button = (name) => [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === name);
  (await until('the gate', () => button('Agree and continue'))).click();
  const nav = (name) => [...document.querySelectorAll('nav button')].find((b) => b.textContent.trim() === name);
  (await until('the tutorial project', () => document.querySelector('#task-input-daily') && nav('Getting Started'))).click();
  await until('its rows', () => document.querySelector('section[aria-label="Project detail"] [data-task-id]'));
  for (let i = 0; i < 30; i++) await frame();
  return true;
})().then(done, (e) => done({ error: String(e) }));
)JS",
                                        error);
    if (result && result->is_object() && result->contains("error")) error = (*result)["error"].dump();
    return result && *result == true;
}

}  // namespace kestrow::bench
