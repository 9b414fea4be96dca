// The bridge's cost from page script: sequential `invoke("get_compiled_channel")` and one-row
// `db_select` round trips against round trips through a bare echo message handler, measured in the
// same page in alternating blocks, so all three see the same machine load. Several runs, each with
// its own ratios; goals: the channel at most 1.2x the echo, the select at most 1.6x.

#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "results.h"
#include "shell_harness.h"

namespace fs = std::filesystem;

namespace {
constexpr int kRuns = 7;
constexpr int kCalls = 2000;
}  // namespace

int main() {
    char tmpl[] = "/tmp/kestrow-bench-XXXXXX";
    fs::path root = mkdtemp(tmpl);
    auto x = kestrow::testing::Xvfb::start(root / "xvfb.log");
    if (!x) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    std::map<std::string, std::optional<std::string>> env = {{"DISPLAY", x->display()},
                                                             {"XDG_DATA_HOME", (root / "data").string()},
                                                             {"XDG_CACHE_HOME", (root / "cache").string()},
                                                             {"GSETTINGS_BACKEND", "memory"},
                                                             {"WAYLAND_DISPLAY", std::nullopt}};
    std::string error;
    auto driver =
        kestrow::testing::WebDriver::start(KESTROW_TEST_PROGRAM, {"--automation"}, env, root, error);
    if (!driver) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    driver->set_script_timeout(std::chrono::minutes(10));
    // The boot runs its own commands until the consent gate shows; the runs start after it. The
    // one-row select reads a file of its own, so the page's database is left alone.
    const std::string script =
        "const RUNS = " + std::to_string(kRuns) + ", CALLS = " + std::to_string(kCalls) + ";\n" + R"JS(
const done = arguments[arguments.length - 1];
(async () => {
  const gate = () => [...document.querySelectorAll("button")].some((b) => b.textContent.includes("Agree and continue"));
  while (!window.__KESTROW_IPC__ || !gate()) await new Promise((r) => setTimeout(r, 20));
  const ipc = window.__KESTROW_IPC__;
  const echo = window.webkit.messageHandlers.kestrowEcho;
  const db = "sqlite:bridge-bench.db";
  await ipc.invoke("load_database", { connectionTarget: db });
  const select = { db, operation: "dal.select_misc", params: [] };
  const kinds = {
    echo: () => echo.postMessage(JSON.stringify({ cmd: "get_compiled_channel", args: {} })),
    trivial: async () => { if (await ipc.invoke("get_compiled_channel", {}) !== "beta") throw new Error("wrong reply"); },
    select: async () => { if ((await ipc.invoke("db_select", select)).length !== 1) throw new Error("not one row"); },
  };
  const runs = RUNS, calls = CALLS, block = 250;
  for (let i = 0; i < 500; i++) for (const call of Object.values(kinds)) await call();
  const out = [];
  for (let run = 0; run < runs; run++) {
    const ms = { echo: 0, trivial: 0, select: 0 };
    for (let done = 0; done < calls; done += block) {
      for (const [name, call] of Object.entries(kinds)) {
        const t = performance.now();
        for (let i = 0; i < block; i++) await call();
        ms[name] += performance.now() - t;
      }
    }
    out.push({ echo: ms.echo / calls, trivial: ms.trivial / calls, select: ms.select / calls });
  }
  return out;
})().then(done, (e) => done({ error: String(e) }));
)JS";
    auto result = driver->execute_async(script, error);
    driver.reset();
    std::error_code ec;
    fs::remove_all(root, ec);
    if (!result || !result->is_array()) {
        std::fprintf(stderr, "bench failed: %s\n", result ? result->dump().c_str() : error.c_str());
        return 1;
    }
    using kestrow::bench::Run;
    std::vector<Run> trivial, select;
    std::printf("bridge round trip from page script, %d runs of %d calls each, per call:\n", kRuns, kCalls);
    std::printf("  run  echo ms  channel ms  ratio  db_select ms  ratio\n");
    for (std::size_t i = 0; i < result->size(); ++i) {
        const auto& r = (*result)[i];
        double e = r["echo"].get<double>(), t = r["trivial"].get<double>(), s = r["select"].get<double>();
        trivial.push_back({t, e});
        select.push_back({s, e});
        std::printf("  %3zu  %7.3f  %10.3f  %5.2f  %12.3f  %5.2f\n", i + 1, e, t, t / e, s, s / e);
    }
    const char* echo = "a bare echo message handler";
    const bool written = kestrow::bench::write_goals(
        "bridge",
        {kestrow::bench::ratio_goal("invoke(\"get_compiled_channel\") from page script", trivial, "ms", 1.2,
                                    echo),
         kestrow::bench::ratio_goal("one-row db_select from page script", select, "ms", 1.6, echo)});
    return written ? 0 : 1;
}
