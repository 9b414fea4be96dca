// The bridge's cost from page script: 10,000 sequential `invoke("get_compiled_channel")` round
// trips against 10,000 round trips through a bare echo message handler, measured in the same page
// in alternating blocks, so both see the same machine load. Prints the ratio; the goal is <= 1.5.

#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "results.h"
#include "shell_harness.h"

namespace fs = std::filesystem;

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
    driver->set_script_timeout(std::chrono::minutes(5));
    auto result = driver->execute_async(R"JS(
const done = arguments[arguments.length - 1];
(async () => {
  while (!window.__KESTROW_IPC__ || document.readyState !== "complete") await new Promise((r) => setTimeout(r, 20));
  const ipc = window.__KESTROW_IPC__;
  const echo = window.webkit.messageHandlers.kestrowEcho;
  const message = JSON.stringify({ cmd: "get_compiled_channel", args: {} });
  const total = 10000, block = 500;
  for (let i = 0; i < 500; i++) { await ipc.invoke("get_compiled_channel", {}); await echo.postMessage(message); }
  let invokeMs = 0, echoMs = 0;
  for (let done = 0; done < total; done += block) {
    let t = performance.now();
    for (let i = 0; i < block; i++) await echo.postMessage(message);
    echoMs += performance.now() - t;
    t = performance.now();
    for (let i = 0; i < block; i++) {
      if (await ipc.invoke("get_compiled_channel", {}) !== "beta") throw new Error("wrong reply");
    }
    invokeMs += performance.now() - t;
  }
  return { invokeMs, echoMs, calls: total };
})().then(done, (e) => done({ error: String(e) }));
)JS",
                                        error);
    driver.reset();
    std::error_code ec;
    fs::remove_all(root, ec);
    if (!result || result->contains("error")) {
        std::fprintf(stderr, "bench failed: %s\n", result ? result->dump().c_str() : error.c_str());
        return 1;
    }
    double invoke_ms = (*result)["invokeMs"].get<double>(), echo_ms = (*result)["echoMs"].get<double>();
    int calls = (*result)["calls"].get<int>();
    std::printf("bridge round trip, %d calls from page script\n", calls);
    std::printf("  invoke(\"get_compiled_channel\"): %8.1f ms total, %6.3f ms per call\n", invoke_ms,
                invoke_ms / calls);
    std::printf("  bare echo message handler:      %8.1f ms total, %6.3f ms per call\n", echo_ms,
                echo_ms / calls);
    std::printf("  ratio invoke / echo: %.2fx (goal: at most 1.50x)\n", invoke_ms / echo_ms);
    const bool written = kestrow::bench::write_goals(
        "bridge", {kestrow::bench::ratio_goal("bridge round trip from page script", invoke_ms / calls,
                                              echo_ms / calls, "ms", 1.5, "a bare echo message handler")});
    return written ? 0 : 1;
}
