// The desktop program end to end, driven by WebKitWebDriver under its own X server: the embedded
// interface drawn in the window, and named operations from page script through the host to the
// SQLite file and back. Each test starts the program afresh in a folder of its own.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "shell_harness.h"

#ifndef KESTROW_TEST_PROGRAM
#error "KESTROW_TEST_PROGRAM must name the test program"
#endif
#if !defined(KESTROW_TEST_ARTIFACT_DIR) || !defined(KESTROW_TEST_SUMMARY_DIR)
#error \
    "KESTROW_TEST_ARTIFACT_DIR and KESTROW_TEST_SUMMARY_DIR must name the folders for screenshots and summaries"
#endif

namespace fs = std::filesystem;
using kestrow::testing::read_text;
using kestrow::testing::Sandbox;
using kestrow::testing::Screenshot;
using kestrow::testing::WebDriver;
using nlohmann::json;
using namespace nlohmann::literals;

namespace {

const std::string& display() { return kestrow::testing::shared_display(); }

// WebKit writes the page's console to the program's standard error in an automation run; every
// refusal of the page policy, and every file refused for its type, shows there.
std::vector<std::string> security_errors(const std::string& log) {
    std::vector<std::string> out;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        if (line.find("CONSOLE SECURITY ERROR") != std::string::npos) out.push_back(line);
    return out;
}

// Resolves to undefined once `ready()` holds, or to `report()` when it did not within 15 s, so a
// page that never gets there fails with what it showed instead of a driver timeout.
const char* kWaitFor = R"(
    const waitFor = (ready, report) => new Promise((resolve) => {
        const end = Date.now() + 60000;
        const check = () => ready() ? resolve(undefined) : Date.now() > end ? resolve(report()) : setTimeout(check, 20);
        check();
    });
)";

class DesktopProgram : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(display().empty()) << "Xvfb did not start";
        std::string error;
        driver_ =
            WebDriver::start(KESTROW_TEST_PROGRAM, {"--automation"}, box_.env(display()), box_.root, error);
        ASSERT_NE(driver_, nullptr) << error << "\n" << program_log();
        // The first start migrates a new file; on a busy machine that takes far longer than a wait of 15 s.
        ASSERT_TRUE(driver_->set_script_timeout(std::chrono::seconds(90)));
        json ready = run(std::string(kWaitFor) + R"(const done = arguments[arguments.length - 1];
            waitFor(() => window.__KESTROW_IPC__ && document.readyState === "complete",
                    () => ({ href: location.href, readyState: document.readyState })).then(done);)");
        ASSERT_TRUE(ready.is_null()) << ready.dump();
    }

    json run(const std::string& script) {
        std::string error;
        auto v = driver_->execute_async(script, error);
        EXPECT_TRUE(v.has_value()) << error;
        return v.value_or(json());
    }
    // Calls invoke from page script and returns {"ok": value} or {"err": value}.
    json invoke(const std::string& command, const json& args) {
        return run("const done = arguments[arguments.length - 1]; window.__KESTROW_IPC__.invoke(" +
                   json(command).dump() + ", " + args.dump() +
                   ").then((v) => done({ok: v}), (e) => done({err: e}));");
    }
    std::string program_log() const { return read_text(box_.root / "driver.err"); }

    Sandbox box_;
    std::unique_ptr<WebDriver> driver_;
};

TEST_F(DesktopProgram, TheEmbeddedInterfaceDrawsItsLayoutInTheWindow) {
    // A new data folder starts at the beta's consent gate, once the new file is migrated and the
    // tutorial made (slow on a busy machine); agreeing opens the layout.
    ASSERT_TRUE(driver_->set_script_timeout(std::chrono::seconds(90)));
    json agreed = run(R"(const done = arguments[arguments.length - 1];
        const agree = () => [...document.querySelectorAll("button")].find((b) => b.textContent.trim() === "Agree and continue");
        const end = Date.now() + 80000;
        const check = () => agree() ? (agree().click(), done(null))
            : Date.now() > end ? done({ shown: document.body.innerText.slice(0, 300) }) : setTimeout(check, 50);
        check();)");
    ASSERT_TRUE(agreed.is_null()) << agreed.dump();
    // The layout as the page laid it out, once drawn: its root and primary view visible, the
    // bundled faces in use, and the colour behind the bottom-right corner resolved to sRGB bytes.
    json page = run(std::string(kWaitFor) + R"(const done = arguments[arguments.length - 1];
        const shown = (e) => !!e && e.checkVisibility() && e.getBoundingClientRect().width > 0 && e.getBoundingClientRect().height > 0;
        const shell = () => document.querySelector('[data-slot="app-shell"]');
        const primary = () => document.querySelector('main[aria-label="Primary view"]');
        const heading = () => primary()?.querySelector("h1");
        const background = (x, y) => {
            const canvas = document.createElement("canvas");
            canvas.width = canvas.height = 1;
            const ctx = canvas.getContext("2d");
            for (let e = document.elementFromPoint(x, y); e; e = e.parentElement) {
                ctx.clearRect(0, 0, 1, 1);
                ctx.fillStyle = getComputedStyle(e).backgroundColor;
                ctx.fillRect(0, 0, 1, 1);
                const [r, g, b, a] = ctx.getImageData(0, 0, 1, 1).data;
                if (a === 255) return [r, g, b];
            }
            return [255, 255, 255];
        };
        waitFor(() => shown(shell()) && shown(primary()) && shown(heading()),
                () => ({ missing: document.body.innerHTML.slice(0, 500) }))
          .then(async (failed) => {
            if (failed) return done(failed);
            await document.fonts.ready;
            await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
            const box = heading().getBoundingClientRect();
            done({
              href: location.href,
              heading: heading().textContent,
              headingFont: getComputedStyle(heading()).fontFamily,
              loadedFaces: [...document.fonts].filter((f) => f.status === "loaded").map((f) => f.family),
              headingBox: [Math.floor(box.left), Math.floor(box.top), Math.ceil(box.right), Math.ceil(box.bottom)],
              viewport: [innerWidth * devicePixelRatio, innerHeight * devicePixelRatio],
              corner: background(innerWidth - 2, innerHeight - 2),
            });
          });)");
    ASSERT_TRUE(page.contains("href")) << page.dump();
    EXPECT_EQ(page["href"], json("kestrow://app/index.html"));
    EXPECT_EQ(page["heading"], json("Daily"));
    // The stylesheet and the font files were accepted, which they are only when served with their types.
    EXPECT_NE(page["headingFont"].get<std::string>().find("Lora Variable"), std::string::npos)
        << page["headingFont"];
    for (const char* face : {"Lora Variable", "Geist Variable"}) {
        EXPECT_NE(std::find(page["loadedFaces"].begin(), page["loadedFaces"].end(), json(face)),
                  page["loadedFaces"].end())
            << face << " not loaded: " << page["loadedFaces"].dump();
    }
    EXPECT_TRUE(kestrow::testing::window_with_title_exists(display(), "Kestrow"));

    // What the X server shows in the window: the page's background out to the corner and the
    // heading's glyphs inside the heading's box. The window is drawn a little after the page
    // settles, so the capture is retried until both show or the time is up.
    const auto corner = page["corner"].get<std::array<int, 3>>();
    const auto hb = page["headingBox"].get<std::array<int, 4>>();
    auto distance = [&](std::array<std::uint8_t, 3> p) {
        return std::abs(p[0] - corner[0]) + std::abs(p[1] - corner[1]) + std::abs(p[2] - corner[2]);
    };
    auto corner_painted = [&](const Screenshot& s) {
        return distance(s.pixel(s.width - 2, s.height - 2)) <= 6;
    };
    auto heading_ink = [&](const Screenshot& s) {
        int ink = 0;
        for (int y = std::max(0, hb[1]); y < std::min(s.height, hb[3]); ++y)
            for (int x = std::max(0, hb[0]); x < std::min(s.width, hb[2]); ++x)
                if (distance(s.pixel(x, y)) > 300) ++ink;
        return ink;
    };
    std::optional<Screenshot> shot;
    kestrow::testing::wait_until(
        [&] {
            shot = kestrow::testing::capture_window(display(), "Kestrow");
            return shot && shot->width > 2 && shot->height > 2 && corner_painted(*shot) &&
                   heading_ink(*shot) > 50;
        },
        std::chrono::seconds(10));
    ASSERT_TRUE(shot.has_value()) << "the window could not be captured";
    const fs::path file = fs::path(KESTROW_TEST_ARTIFACT_DIR) / "desktop-layout.png";
    ASSERT_TRUE(kestrow::testing::write_png(*shot, file));
    std::cout << "desktop layout screenshot: " << file.string() << std::endl;
    RecordProperty("screenshot", file.string());
    // Passing tests show no output under ctest; the test runner prints the summaries instead.
    fs::create_directories(KESTROW_TEST_SUMMARY_DIR);
    std::ofstream(fs::path(KESTROW_TEST_SUMMARY_DIR) / "desktop-layout.txt")
        << "desktop layout screenshot: " << file.string() << "\n";
    EXPECT_EQ((json::array({shot->width, shot->height})), page["viewport"]);
    EXPECT_GT(shot->distinct_colours(), 1u) << "the window is a single colour";
    auto last = shot->pixel(shot->width - 2, shot->height - 2);
    EXPECT_TRUE(corner_painted(*shot)) << "corner " << int(last[0]) << "," << int(last[1]) << ","
                                       << int(last[2]) << " against the page's " << json(corner).dump();
    EXPECT_GT(heading_ink(*shot), 50) << "no heading drawn inside " << page["headingBox"].dump();

    // Nothing refused while the page loaded; a refusal provoked now shows, so the log is the right one.
    EXPECT_EQ(security_errors(program_log()), std::vector<std::string>{});
    run(R"(const s = document.createElement("script"); s.textContent = "window.__unlisted = 1;";
        document.head.appendChild(s); arguments[arguments.length - 1](true);)");
    EXPECT_TRUE(kestrow::testing::wait_until(
        [&] {
            auto errors = security_errors(program_log());
            return errors.size() == 1 && errors[0].find("Content Security Policy") != std::string::npos;
        },
        std::chrono::seconds(5)))
        << program_log();
}

// Rows of the file as another reader sees it, opened read-only by its path.
std::vector<std::string> names_in_file(const fs::path& db) {
    std::vector<std::string> out;
    sqlite3* handle = nullptr;
    if (sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(handle, "SELECT name FROM _migrations ORDER BY name", -1, &statement,
                               nullptr) == SQLITE_OK) {
            while (sqlite3_step(statement) == SQLITE_ROW)
                out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(handle);
    return out;
}

TEST_F(DesktopProgram, NamedOperationsGoFromPageScriptToTheSqliteFileAndBack) {
    // A file of its own: the interface opens and migrates the live one at start.
    const std::string target = "sqlite:e2e-operations.db";
    const fs::path file = box_.data() / "e2e-operations.db";
    ASSERT_FALSE(fs::exists(file));
    auto call = [&](const std::string& operation, json params) {
        return json({{"db", target}, {"operation", operation}, {"params", std::move(params)}});
    };

    EXPECT_EQ(invoke("load_database", {{"connectionTarget", target}}), json({{"ok", target}}));
    EXPECT_TRUE(fs::exists(file)) << "no database in " << box_.data();
    EXPECT_EQ(invoke("db_select", call("__contracts_and_tests_seed_bound_value__", json::array({"hello"}))),
              R"({"ok": [{"echoed": "hello"}]})"_json);

    EXPECT_EQ(invoke("db_execute", call("migrations._migrations_table.0", json::array())), json({{"ok", 0}}));
    EXPECT_EQ(invoke("db_execute", call("migrations.record_applied", json::array({"001_user_preferences"}))),
              json({{"ok", 1}}));
    EXPECT_EQ(invoke("db_execute", call("migrations.record_applied", json::array({"001_user_preferences"}))),
              json({{"ok", 0}}));
    EXPECT_EQ(invoke("db_select", call("migrations._migrations_table.1", json::array())),
              R"({"ok": [{"name": "001_user_preferences"}]})"_json);
    EXPECT_EQ(names_in_file(file), std::vector<std::string>{"001_user_preferences"});

    struct Refused {
        const char* command;
        const char* operation;
        const char* text;
    };
    for (const Refused& r : {
             Refused{"db_select", "no_such.operation", "unknown operation: \"no_such.operation\""},
             Refused{"db_execute", "migrations._migrations_table.1",
                     "operation \"migrations._migrations_table.1\" is registered as Select, not invocable as "
                     "Execute"},
         }) {
        EXPECT_EQ(invoke(r.command, call(r.operation, json::array())), json({{"err", r.text}}))
            << r.operation;
    }
}

}  // namespace
