// The real program under Xvfb: the release binary's start-up and close, and, through
// WebKitWebDriver driving the test program, the bridge, the capability set, the policy and the
// asset scheme as page script meets them.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "app/command_bodies.h"
#include "shell_harness.h"

#ifndef KESTROW_PROGRAM
#error "KESTROW_PROGRAM must name the release binary"
#endif
#ifndef KESTROW_TEST_PROGRAM
#error "KESTROW_TEST_PROGRAM must name the test program"
#endif

namespace fs = std::filesystem;
using kestrow::testing::ChildProcess;
using kestrow::testing::Sandbox;
using kestrow::testing::WebDriver;
using kestrow::testing::Xvfb;
using nlohmann::json;

namespace {

// Starts the X server on the first call and hands the same one to every later call. The folder for
// its log is built first and, as statics are destroyed in reverse, outlives the server object. A
// failed start is remembered as null and not tried again, so a test has to check the result before
// it uses it.
Xvfb* display() {
    static Sandbox logs;
    static std::unique_ptr<Xvfb> x = Xvfb::start(logs.root / "xvfb.log");
    return x.get();
}

std::vector<std::string> lines_starting(const std::string& text, const std::string& prefix) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.starts_with(prefix)) out.push_back(line);
    return out;
}

}  // namespace

TEST(ReleaseProgram, StartsPlacesShowsAndRemovesTheCrashMarkerOnClose) {
    ASSERT_NE(display(), nullptr) << "Xvfb did not start";
    Sandbox box;
    std::ofstream(box.data() / ".running") << "";
    auto env = box.env(display()->display());
    // Inherited values that must not reach the web view.
    env["WEBVIEW2_USER_DATA_FOLDER"] = (box.root / "elsewhere").string();
    env["WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS"] = "--remote-debugging-port=9222";
    env["WEBKIT_INSPECTOR_SERVER"] = "127.0.0.1:1";
    auto program = ChildProcess::start({KESTROW_PROGRAM}, env, box.root / "out.log", box.root / "err.log");
    ASSERT_TRUE(program);
    // The start-up lines read below have to be in the log once the post-show line is there; a read
    // right after the start could find the file empty. On a timeout the log so far becomes the
    // failure text.
    ASSERT_TRUE(kestrow::testing::wait_until(
        [&] {
            return kestrow::testing::read_text(box.root / "err.log").find("[WSP post-show]") !=
                   std::string::npos;
        },
        std::chrono::seconds(20)))
        << kestrow::testing::read_text(box.root / "err.log");
    std::string err = kestrow::testing::read_text(box.root / "err.log");
    auto startup = lines_starting(err, "[WSP startup]");
    ASSERT_EQ(startup.size(), 2u) << err;
    // The saved rectangle, 1200x800 at the origin, fits the 1280x1024 work area, so the applied
    // bounds equal it. The test writes no .window-state.json itself and still expects
    // has_saved_geometry=true.
    EXPECT_EQ(startup[0],
              "[WSP startup] monitor full=(0, 0) 1280x1024 scale=1 | gtk_work_area=(0, 0) 1280x1024 | "
              "corrected_work_area=(0, 0) 1280x1024");
    EXPECT_EQ(startup[1],
              "[WSP startup] saved_bounds=Some(Rect { x: 0, y: 0, width: 1200, height: 800 }) | "
              "has_saved_geometry=true | maximized=false | FINAL applied_bounds=(0, 0) 1200x800");
    auto post = lines_starting(err, "[WSP post-show]");
    ASSERT_EQ(post.size(), 1u);
    // More fields follow the size, so the line is compared by its start. The space that ends the
    // prefix matters: without it a height of 8001 would pass for 800.
    EXPECT_TRUE(post[0].starts_with("[WSP post-show] outer_position=(0, 0) outer_size=1200x800 ")) << post[0];
    std::string out = kestrow::testing::read_text(box.root / "out.log");
    EXPECT_NE(out.find("[kestrow_lib][INFO] Kestrow: compiled channel = beta"), std::string::npos) << out;
    EXPECT_NE(
        kestrow::testing::read_text(box.data() / "logs" / "Kestrow.log").find("compiled channel = beta"),
        std::string::npos);
    EXPECT_FALSE(fs::exists(box.root / "elsewhere"));

    // The log line does not prove that the X server already lists the window under its title, and
    // send_close_request gives false when it finds none, so the window is awaited separately.
    ASSERT_TRUE(kestrow::testing::wait_until(
        [&] { return kestrow::testing::window_with_title_exists(display()->display(), "Kestrow"); },
        std::chrono::seconds(10)));
    ASSERT_TRUE(kestrow::testing::send_close_request(display()->display(), "Kestrow"));
    EXPECT_TRUE(kestrow::testing::wait_until([&] { return !fs::exists(box.data() / ".running"); },
                                             std::chrono::seconds(10)))
        << "the close request did not remove .running";
    // Without a close listener in the page the window closes and the program ends; an interface
    // that holds the close keeps it open, which is not this test's subject.
    auto code = program->wait(std::chrono::seconds(10));
    // No value means the ten seconds passed. An end by a signal comes back as a negative number,
    // so the comparison with 0 rules out a crash during the shutdown too.
    ASSERT_TRUE(code) << "the program did not end after its window closed";
    EXPECT_EQ(*code, 0);
    EXPECT_TRUE(fs::exists(box.data() / ".window-state.json"));
}

// For the X server the dialog is a top-level window like the main one, so it is found by its title
// and closed with the same request. The program has to stay alive until the dialog is closed and
// then end with code 1.
TEST(ReleaseProgram, AnUnusableDataFolderIsExplainedInADialogBeforeTheExit) {
    ASSERT_NE(display(), nullptr);
    Sandbox box;
    // A file where the data folder should be: it can be neither created nor written.
    fs::remove_all(box.data());
    std::ofstream(box.data()) << "";
    auto program = ChildProcess::start({KESTROW_PROGRAM}, box.env(display()->display()), box.root / "out.log",
                                       box.root / "err.log");
    ASSERT_TRUE(program);
    const std::string title = "Kestrow couldn't start";
    ASSERT_TRUE(kestrow::testing::wait_until(
        [&] { return kestrow::testing::window_with_title_exists(display()->display(), title); },
        std::chrono::seconds(20)))
        << kestrow::testing::read_text(box.root / "err.log");
    ASSERT_TRUE(kestrow::testing::send_close_request(display()->display(), title));
    auto code = program->wait(std::chrono::seconds(10));
    ASSERT_TRUE(code) << "the program did not end after the dialog closed";
    EXPECT_EQ(*code, 1);
    std::string err = kestrow::testing::read_text(box.root / "err.log");
    // The reason after the last colon is left open; the fixed words and the folder's full path are
    // compared.
    EXPECT_NE(err.find("setup failed: The data folder " + box.data().string() + " cannot be used: "),
              std::string::npos)
        << err;
}

// A worker that waits for a dialog's answer needs the window's thread, which the exit holds.
TEST(ProcessExit, EndsTheProgramWhileADialogWaitsForItsAnswer) {
    ASSERT_NE(display(), nullptr);
    Sandbox box;
    std::string error;
    auto driver = WebDriver::start(KESTROW_TEST_PROGRAM, {"--automation"}, box.env(display()->display()),
                                   box.root, error);
    ASSERT_TRUE(driver) << error;
    auto run = [&](const std::string& script) {
        std::string why;
        auto v = driver->execute_async(script, why);
        EXPECT_TRUE(v.has_value()) << why;
        return v.value_or(json());
    };
    ASSERT_TRUE(driver->wait_for_bridge(error)) << error;
    // The dialog's promise stays pending until someone answers, so the script reports done without
    // waiting for it; otherwise execute_async would be held as long as the dialog stands. The
    // empty catch keeps a later rejection from going unhandled.
    run(R"(const done = arguments[arguments.length - 1];
        window.__KESTROW_IPC__.invoke("show_confirmation_dialog",
          {action: "start_fresh", title: "Waiting for an answer", body: "b", affirmativeLabel: "Yes"}).catch(() => {});
        done(true);)");
    ASSERT_TRUE(kestrow::testing::wait_until(
        [&] {
            return kestrow::testing::window_with_title_exists(display()->display(), "Waiting for an answer");
        },
        std::chrono::seconds(10)));
    // The driver gets its answer first and the exit is asked for 100 ms later, because a program
    // that ends during the script would leave execute_async without a reply. The dialog is still
    // unanswered then, which is the state under test.
    run("const done = arguments[arguments.length - 1]; done(true);"
        "setTimeout(() => window.__KESTROW_IPC__.invoke('plugin:process|exit', {code: 0}), 100);");
    // The driver started the program, so there is no ChildProcess here to wait for; the main
    // window's disappearance stands for the end.
    EXPECT_TRUE(kestrow::testing::wait_until(
        [&] { return !kestrow::testing::window_with_title_exists(display()->display(), "Kestrow"); },
        std::chrono::seconds(15)))
        << "the program did not end";
}

// Starts the release binary with a remembered state and returns its standard error once shown.
std::string start_with_state(const std::string& state_json) {
    Sandbox box;
    std::ofstream(box.data() / ".window-state.json") << state_json;
    auto program = ChildProcess::start({KESTROW_PROGRAM}, box.env(display()->display()), box.root / "out.log",
                                       box.root / "err.log");
    EXPECT_TRUE(program);
    kestrow::testing::wait_until(
        [&] {
            return kestrow::testing::read_text(box.root / "err.log").find("[WSP post-show]") !=
                   std::string::npos;
        },
        std::chrono::seconds(20));
    // The log has to be read before the return, when the sandbox removes its folder. The result of
    // the wait above is not checked here: after a timeout the callers find no post-show line and
    // fail on their counts.
    std::string err = kestrow::testing::read_text(box.root / "err.log");
    program->kill_now();
    return err;
}

TEST(ReleaseProgram, RestoresTheRememberedRectangleFittedIntoTheWorkArea) {
    ASSERT_NE(display(), nullptr);
    // The saved rectangle would end at x = 1000 + 900 = 1900 and y = 600 + 700 = 1300, beyond the
    // 1280x1024 work area. Its size fits, so it is moved and not shrunk: x becomes 1280 - 900 =
    // 380 and y becomes 1024 - 700 = 324.
    std::string err =
        start_with_state(R"({"main":{"width":900,"height":700,"x":1000,"y":600,"maximized":false}})");
    auto startup = lines_starting(err, "[WSP startup] saved_bounds");
    ASSERT_EQ(startup.size(), 1u) << err;
    EXPECT_EQ(startup[0],
              "[WSP startup] saved_bounds=Some(Rect { x: 1000, y: 600, width: 900, height: 700 }) | "
              "has_saved_geometry=true | maximized=false | FINAL applied_bounds=(380, 324) 900x700");
    auto post = lines_starting(err, "[WSP post-show]");
    ASSERT_EQ(post.size(), 1u);
    EXPECT_TRUE(post[0].starts_with("[WSP post-show] outer_position=(380, 324) outer_size=900x700 "))
        << post[0];
}

TEST(ReleaseProgram, AMaximizedStateIsNeitherMovedNorResized) {
    ASSERT_NE(display(), nullptr);
    // Were this rectangle fitted like the one in the test before, x = 5000 would become 1280 - 900
    // = 380, so an outer position of 380 is the sign of a move that the last check looks for.
    std::string err =
        start_with_state(R"({"main":{"width":900,"height":700,"x":5000,"y":600,"maximized":true}})");
    auto startup = lines_starting(err, "[WSP startup] saved_bounds");
    ASSERT_EQ(startup.size(), 1u) << err;
    EXPECT_NE(startup[0].find("| maximized=true |"), std::string::npos) << startup[0];
    auto post = lines_starting(err, "[WSP post-show]");
    ASSERT_EQ(post.size(), 1u);
    // Not moved into the work area: a maximized window is left where the window manager puts it.
    EXPECT_EQ(post[0].find("outer_position=(380, "), std::string::npos) << post[0];
}

TEST(ReleaseProgram, NeverSmallerThanTheMinimumSize) {
    ASSERT_NE(display(), nullptr);
    // Width and height are each raised to the minimum, 300 to 400 and 200 to 600. The grown window
    // ends at 410 and 610, still inside the work area, so the remembered position stays at 10, 10.
    std::string err =
        start_with_state(R"({"main":{"width":300,"height":200,"x":10,"y":10,"maximized":false}})");
    auto post = lines_starting(err, "[WSP post-show]");
    ASSERT_EQ(post.size(), 1u) << err;
    EXPECT_TRUE(post[0].starts_with("[WSP post-show] outer_position=(10, 10) outer_size=400x600 "))
        << post[0];
}

// Runs its tests against one program, one page and one data folder, set up once for the suite.
// What a test leaves behind, such as files, page globals, listeners or a changed address, is met
// by the tests after it, so it has to tidy up what could disturb them. The last test destroys the
// window, so new tests belong before it.
class Bridge : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_NE(display(), nullptr);
        box_ = new Sandbox();
        fs::create_directories(box_->data() / "entity-images");
        fs::create_directories(box_->data() / "backups");
        static const unsigned char png[] = {
            0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
            0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00,
            0x00, 0x1f, 0x15, 0xc4, 0x89, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x44, 0x41, 0x54, 0x78,
            0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0xf0, 0x1f, 0x00, 0x05, 0x00, 0x01, 0xff, 0x89, 0x99,
            0x3d, 0x1d, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
        // The same picture goes to a folder the asset scheme serves and to two places it refuses,
        // so in the asset test a refused load differs from a working one by its place alone.
        for (const fs::path& p : {box_->data() / "entity-images" / "in.png",
                                  box_->data() / "backups" / "out.png", box_->data() / "out.png"}) {
            std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(png), sizeof png);
        }
        std::string error;
        driver_ = WebDriver::start(KESTROW_TEST_PROGRAM, {"--automation"}, box_->env(display()->display()),
                                   box_->root, error)
                      .release();
        ASSERT_NE(driver_, nullptr) << error << "\n"
                                    << kestrow::testing::read_text(box_->root / "driver.err");
        // Wait for the page and its bridge.
        ASSERT_TRUE(driver_->wait_for_bridge(error)) << error;
    }
    // The driver goes first, because the program it runs uses the sandbox folder, which the
    // Sandbox destructor removes. Either pointer may be null after a set-up that stopped early,
    // and deleting null does nothing.
    static void TearDownTestSuite() {
        delete driver_;
        driver_ = nullptr;
        delete box_;
        box_ = nullptr;
    }
    static json run(const std::string& script) {
        std::string error;
        auto v = driver_->execute_async(script, error);
        EXPECT_TRUE(v.has_value()) << error;
        return v.value_or(json());
    }
    // Calls invoke and returns {"ok": value} or {"err": value}.
    static json invoke(const std::string& command, const std::string& args_js) {
        // The command is written as a JSON string, which is also a valid script literal, while
        // args_js goes in as raw script, so a test can pass undefined or an object with unquoted
        // keys. A refusal is handed to done as a value too, since a rejection without a handler
        // would leave done uncalled.
        return run(
            "const done = arguments[arguments.length - 1];"
            "window.__KESTROW_IPC__.invoke(" +
            json(command).dump() + ", " + args_js +
            ")"
            ".then((v) => done({ok: v}), (e) => done({err: e}));");
    }
    static Sandbox* box_;
    static WebDriver* driver_;
};
Sandbox* Bridge::box_ = nullptr;
WebDriver* Bridge::driver_ = nullptr;

TEST_F(Bridge, InvokeRoundTrip) {
    EXPECT_EQ(invoke("get_compiled_channel", "{}"), json({{"ok", "beta"}}));
    EXPECT_EQ(invoke("get_compiled_channel", "{anything: [1, 2]}"), json({{"ok", "beta"}}));
    EXPECT_EQ(invoke("get_compiled_channel", "undefined"), json({{"ok", "beta"}}));
    EXPECT_EQ(invoke("plugin:os|platform", "{}"), json({{"ok", "linux"}}));
    EXPECT_EQ(invoke("plugin:app|version", "{}"), json({{"ok", "0.3.1"}}));
    // Ties directory 14 to the data folder; the file service tests build on this with baseDir: 14.
    EXPECT_EQ(invoke("plugin:path|resolve_directory", "{directory: 14}"),
              json({{"ok", box_->data().string()}}));
}

TEST_F(Bridge, ErrorObjectsArriveAsTheHostSentThem) {
    // The name with a slash is refused with an error object, which has to reach the page as an
    // object with its fields and not as text.
    json r = invoke("list_backups", "{dbName: 'a/b'}");
    ASSERT_TRUE(r.contains("err")) << r.dump();
    ASSERT_TRUE(r["err"].is_object()) << r.dump();
    EXPECT_TRUE(r["err"]["kind"].is_string()) << r.dump();
}

TEST_F(Bridge, RefusedCommandsCarryTheExactText) {
    EXPECT_EQ(invoke("request_confirmation", "{action: 'start_fresh'}"),
              json({{"err", "Command request_confirmation not allowed by ACL"}}));
    EXPECT_EQ(invoke("plugin:window|set_title", "{value: 'x'}"),
              json({{"err", "Command plugin:window|set_title not allowed by ACL"}}));
    EXPECT_EQ(invoke("plugin:sql|execute", "{}"),
              json({{"err", "Command plugin:sql|execute not allowed by ACL"}}));
}

TEST_F(Bridge, UnknownCommands) {
    // A made-up name gets the same text as a refused command, so the page cannot tell the two
    // apart; the two plugin commands below get texts of their own, not found and unsupported.
    EXPECT_EQ(invoke("no_such_command", "{}"), json({{"err", "Command no_such_command not allowed by ACL"}}));
    EXPECT_EQ(invoke("plugin:fs|scope-app-index", "{}"),
              json({{"err", "command plugin:fs|scope-app-index not found"}}));
    EXPECT_EQ(invoke("plugin:menu|new", "{}"),
              json({{"err", "plugin:menu|new is unsupported on this platform"}}));
}

TEST_F(Bridge, ArgumentErrorNamesCommandAndKey) {
    // 2.5 fails as the wrong type, while -1 is an integer and fails as a value outside the
    // unsigned range. The same call is used for both, so the texts differ through keepCount alone.
    EXPECT_EQ(
        invoke("cleanup_old_backups", "{backupType: 'manual', keepCount: 2.5, dbName: 'kestrow-beta.db'}"),
        json({{"err",
               "invalid args `keepCount` for command `cleanup_old_backups`: invalid type: floating point "
               "`2.5`, expected u64"}}));
    EXPECT_EQ(
        invoke("cleanup_old_backups", "{backupType: 'manual', keepCount: -1, dbName: 'kestrow-beta.db'}"),
        json({{"err",
               "invalid args `keepCount` for command `cleanup_old_backups`: invalid value: integer `-1`, "
               "expected u64"}}));
    EXPECT_EQ(invoke("db_select", "{db: 'sqlite:kestrow-beta.db', operation: 'x'}"),
              json({{"err",
                     "invalid args `params` for command `db_select`: command db_select missing required key "
                     "params"}}));
}

// Page script can hand the relay any text, not only what invoke() would build.
TEST_F(Bridge, AMessageNestedTooDeepIsRefusedByItsArgument) {
    // A call travels as an event whose text is an id, a line feed and the JSON body, and the reply
    // has the same form, so the script can play invoke()'s part. The listener is added before the
    // calls go out, as a reply may come while a call is still being dispatched. Replies with other
    // ids are passed over, and done is called once both are in.
    json replies = run(R"(const done = arguments[arguments.length - 1];
        const deep = "[".repeat(100000) + "]".repeat(100000);
        const bodies = {
          "900001": '{"cmd":"db_select","args":{"db":"sqlite:x.db","operation":"dal.select_misc","params":' + deep + '}}',
          "900002": '{"cmd":"plugin:os|platform","args":{"x":' + deep + '}}',
        };
        const got = {};
        addEventListener("kestrow:ipc-reply", (e) => {
          const nl = e.detail.indexOf("\n");
          const id = e.detail.slice(0, nl);
          if (!(id in bodies)) return;
          got[id] = JSON.parse(e.detail.slice(nl + 1));
          if (Object.keys(got).length === 2) done(got);
        });
        for (const [id, body] of Object.entries(bodies)) {
          dispatchEvent(new CustomEvent("kestrow:ipc-call", { detail: id + "\n" + body }));
        })");
    // Both bodies nest 100000 levels against a limit of 128. In db_select the deep value is in
    // params, which the error names; under the key x of plugin:os|platform the error names the
    // command alone.
    EXPECT_EQ(
        replies["900001"],
        json({{"err",
               "invalid args `params` for command `db_select`: the value nests deeper than 128 levels"}}));
    EXPECT_EQ(
        replies["900002"],
        json({{"err",
               "invalid args for command `plugin:os|platform`: the value nests deeper than 128 levels"}}));
}

// Many calls in flight at once, answered out of order (at once, from the task workers, refused with
// texts of their own), each settle their own promise. So do calls made while the bridge's own call
// or reply event is still being dispatched, the oversized one being answered before its call returns.
TEST_F(Bridge, EachReplyReachesItsOwnCallWhileManyAreInFlight) {
    // Row text and keepCount differ per iteration: at i = 3 the error must quote 3.5, so a reply
    // given to the wrong call shows. The nested call's text lacks nest-here, so onCall does not
    // start another. In onReply, duringReply is set before the oversized call, because the answer
    // to that one arrives inside the call and runs onReply again; the guard then stops it.
    json outcome = run(R"(const done = arguments[arguments.length - 1];
        const ipc = window.__KESTROW_IPC__;
        const db = "sqlite:in-flight.db";
        const echoed = (value) => ipc.invoke("db_select",
            { db, operation: "__contracts_and_tests_seed_bound_value__", params: [value] })
          .then((rows) => rows.length === 1 && rows[0].echoed === value ? "ok" : "got " + JSON.stringify(rows));
        const keepCountError = (n) => "invalid args `keepCount` for command `cleanup_old_backups`: " +
          "invalid type: floating point `" + n + "`, expected u64";
        (async () => {
          await ipc.invoke("load_database", { connectionTarget: db });
          const nested = {};
          const onCall = (e) => {
            if (!nested.duringCall && e.detail.includes("nest-here")) nested.duringCall = echoed("inside the call");
          };
          const onReply = () => {
            if (nested.duringReply) return;
            nested.duringReply = ipc.invoke("get_compiled_channel", {});
            nested.oversized = ipc.invoke("write_outbox", { bytes: "x".repeat(67108865) });
          };
          addEventListener("kestrow:ipc-call", onCall);
          addEventListener("kestrow:ipc-reply", onReply);
          const calls = [];
          for (let i = 0; i < 80; i++) {
            calls.push(echoed("row " + i + (i === 41 ? " nest-here" : "")));
            calls.push(ipc.invoke("get_compiled_channel", {}).then((v) => v === "beta" ? "ok" : "got " + v));
            const n = i + 0.5;
            calls.push(ipc.invoke("cleanup_old_backups", { backupType: "manual", keepCount: n, dbName: "kestrow-beta.db" })
              .then(() => "resolved", (e) => e === keepCountError(n) ? "ok" : "got " + e));
          }
          const settled = await Promise.all(calls);
          removeEventListener("kestrow:ipc-call", onCall);
          removeEventListener("kestrow:ipc-reply", onReply);
          return {
            wrong: settled.filter((s) => s !== "ok"),
            count: settled.length,
            duringCall: await nested.duringCall,
            duringReply: await nested.duringReply,
            oversized: await nested.oversized.then(() => "resolved", (e) => e),
          };
        })().then(done, (e) => done({ error: String(e) }));)");
    EXPECT_EQ(outcome["wrong"], json::array()) << outcome.dump();
    // 80 iterations of three calls make 240; the nested and oversized calls are reported apart
    // from these.
    EXPECT_EQ(outcome["count"], 240) << outcome.dump();
    EXPECT_EQ(outcome["duringCall"], "ok") << outcome.dump();
    EXPECT_EQ(outcome["duringReply"], "beta") << outcome.dump();
    // The text alone is 67108865 bytes, one more than the limit, before the rest of the message is
    // added.
    EXPECT_EQ(outcome["oversized"], "malformed bridge message: the message is larger than 67108864 bytes")
        << outcome.dump();
}

// The script string of a reply is made from its bytes and their length: text of several bytes a
// character, in a reply of megabytes, arrives as it was sent.
TEST_F(Bridge, ALargeReplyArrivesWholeWithTextBeyondAscii) {
    // One repeat is 15 UTF-16 units but 25 bytes in UTF-8, so the value has 1500000 units and
    // 2500000 bytes, and a length counted in the wrong one would not fit the text. The page does
    // the comparison and sends back its result and two lengths, so the driver need not carry the
    // text.
    json outcome = run(R"(const done = arguments[arguments.length - 1];
        const ipc = window.__KESTROW_IPC__;
        const db = "sqlite:large-reply.db";
        const value = "Grüße, 東京 🎉 — ".repeat(100000);
        (async () => {
          await ipc.invoke("load_database", { connectionTarget: db });
          const rows = await ipc.invoke("db_select",
            { db, operation: "__contracts_and_tests_seed_bound_value__", params: [value] });
          return { same: rows.length === 1 && rows[0].echoed === value, sent: value.length, got: rows[0]?.echoed?.length };
        })().then(done, (e) => done({ error: String(e) }));)");
    EXPECT_EQ(outcome["same"], true) << outcome.dump().substr(0, 300);
}

// A command body that waits on a file (here the outbox is a pipe nobody writes yet) runs beside
// the window's thread, which answers the page meanwhile.
TEST_F(Bridge, ASlowCommandBodyDoesNotHoldTheWindow) {
    fs::path outbox = box_->data() / "bug-report-outbox.json";
    // A read from a pipe waits until a writer sends something or closes it, so the test decides
    // how long read_outbox takes.
    ASSERT_EQ(::mkfifo(outbox.c_str(), 0600), 0);
    std::promise<void> page_done;
    std::thread writer([&, done = page_done.get_future()]() mutable {
        int fd = ::open(outbox.c_str(), O_WRONLY);  // waits for the body to open the pipe
        // Had the body held the window, the page could not answer: release it after a while.
        done.wait_for(std::chrono::seconds(8));
        if (fd >= 0) {
            (void)::write(fd, "[]", 2);
            ::close(fd);
        }
    });
    // The outbox call goes out first, yet the platform reply has to be the only entry when done is
    // called. slice() copies the list, so an outbox reply that comes later cannot change it. The
    // promise is kept on window for the second script below.
    json order = run(R"(const done = arguments[arguments.length - 1];
        const order = [];
        window.__outbox = window.__KESTROW_IPC__.invoke("read_outbox", {}).then((v) => { order.push("outbox"); return v; });
        window.__KESTROW_IPC__.invoke("plugin:os|platform", {}).then(() => { order.push("os"); done(order.slice()); });)");
    // Lets the writer send its two bytes and close the pipe, which ends the body's read; the kept
    // promise can then resolve to the empty list.
    page_done.set_value();
    writer.join();
    EXPECT_EQ(order, json({"os"}));
    EXPECT_EQ(run("const done = arguments[arguments.length - 1]; window.__outbox.then(done, (e) => "
                  "done({err: e}));"),
              json("[]"));
    // The data folder is shared by the suite, and a pipe left here would make a later read of the
    // outbox wait for a writer.
    fs::remove(outbox);
}

TEST_F(Bridge, FileServiceScope) {
    EXPECT_EQ(invoke("plugin:fs|write_text_file",
                     "{path: 'pending-diagnostic-report.json', data: '{}', options: {baseDir: 14}}"),
              json({{"ok", nullptr}}));
    EXPECT_EQ(invoke("plugin:fs|read_text_file",
                     "{path: 'pending-diagnostic-report.json', options: {baseDir: 14}}"),
              json({{"ok", "{}"}}));
    std::string data = box_->data().string();
    EXPECT_EQ(
        invoke("plugin:fs|write_text_file", "{path: 'backups/x.db', data: 'x', options: {baseDir: 14}}"),
        json({{"err", "forbidden path: " + data + "/backups/x.db"}}));
    // The path starts in entity-images and leaves it again through the dots, ending at the
    // database. It is refused, and the text quotes the path as given, with the dots unresolved.
    EXPECT_EQ(invoke("plugin:fs|read_text_file",
                     "{path: 'entity-images/../kestrow-beta.db', options: {baseDir: 14}}"),
              json({{"err", "forbidden path: " + data + "/entity-images/../kestrow-beta.db"}}));
    EXPECT_EQ(invoke("plugin:fs|exists", "{path: 'entity-images/in.png', options: {baseDir: 'AppData'}}"),
              json({{"ok", true}}));
    EXPECT_EQ(invoke("plugin:fs|read_dir", "{path: 'profiles', options: {baseDir: 14}}"),
              json({{"err", "forbidden path: " + data + "/profiles"}}));
    // In a URL whatever stands between the scheme and the @ is user information, so the host here
    // is what follows it, although the text begins like another address.
    EXPECT_EQ(invoke("plugin:opener|open_url", "{url: 'https://kestrow.example@evil.test/'}"),
              json({{"err", "Not allowed to open url https://kestrow.example@evil.test/"}}));
}

TEST_F(Bridge, OptionsOfTheWrongTypeAreRefusedAndTheHostLivesOn) {
    for (const char* command : {"plugin:fs|mkdir", "plugin:fs|remove"}) {
        EXPECT_EQ(invoke(command, "{path: 'entity-images/sub', options: {baseDir: 14, recursive: 'yes'}}"),
                  json({{"err", std::string("invalid args `options` for command `") + command +
                                    "`: `recursive` expected a boolean"}}));
    }
    // The refusal has to come before any work, so mkdir must not have made the folder.
    EXPECT_FALSE(fs::exists(box_->data() / "entity-images" / "sub"));
    // A number as the label gives no error; the platform call after it shows that the host still
    // answers.
    EXPECT_EQ(invoke("plugin:event|emit_to", "{event: 'x', target: {label: 7}}"), json({{"ok", nullptr}}));
    EXPECT_EQ(invoke("plugin:os|platform", "{}"), json({{"ok", "linux"}}));
}

TEST_F(Bridge, PolicyRunsTheListedInlineScriptAndBlocksAnother) {
    // The index page's start-time script is listed by hash, so it ran.
    EXPECT_EQ(run("arguments[arguments.length - 1](typeof window.__appStartT0);"), json("number"));
    // An inline script that is allowed runs as it is appended, so the 200 ms are there for the
    // violation event, which arrives later. The directive is compared by its start, since a
    // browser may report the more specific script-src-elem.
    json blocked = run(R"(const done = arguments[arguments.length - 1];
        let violation = null;
        document.addEventListener("securitypolicyviolation", (e) => { violation = e.violatedDirective; }, { once: true });
        const s = document.createElement("script");
        s.textContent = "window.__unlistedInlineRan = true;";
        document.head.appendChild(s);
        setTimeout(() => done({ ran: window.__unlistedInlineRan === true, violation }), 200);)");
    EXPECT_EQ(blocked["ran"], json(false));
    EXPECT_TRUE(blocked["violation"].is_string() &&
                blocked["violation"].get<std::string>().starts_with("script-src"))
        << blocked.dump();
    json eval_blocked =
        run("const done = arguments[arguments.length - 1];"
            "try { eval('1'); done('ran'); } catch (e) { done(e.name); }");
    EXPECT_EQ(eval_blocked, json("EvalError"));
}

TEST_F(Bridge, AssetSchemeServesTheScopeOnly) {
    // Loads a picture in the page and gives its natural width or an error. With encode the whole
    // path becomes one percent-encoded segment, slashes included; without it the path follows the
    // host as it is, its own leading slash being the separator.
    auto load = [&](const fs::path& p, bool encode = true) {
        std::string src = encode
                              ? "'asset://localhost/' + encodeURIComponent(" + json(p.string()).dump() + ")"
                              : json("asset://localhost" + p.string()).dump();
        return run(
            "const done = arguments[arguments.length - 1]; const img = new Image();"
            "img.onload = () => done('loaded:' + img.naturalWidth); img.onerror = () => done('error');"
            "img.src = " +
            src + ";");
    };
    EXPECT_EQ(load(box_->data() / "entity-images" / "in.png"), json("loaded:1"));
    EXPECT_EQ(load(box_->data() / "entity-images" / "in.png", false), json("loaded:1"));
    EXPECT_EQ(load(box_->data() / "backups" / "out.png"), json("error"));
    EXPECT_EQ(load(box_->data() / "out.png"), json("error"));
    // Encoded, the slashes around the dots are not separators for the URL parser, so the dots
    // reach the host as sent. In the plain form the parser would resolve them before the request
    // went out.
    EXPECT_EQ(load(box_->data() / "entity-images" / ".." / "out.png"), json("error"));
    EXPECT_EQ(load(box_->data() / "entity-images" / "missing.png"), json("error"));
    // An image error does not tell a refusal from a missing file, so the refused picture is
    // fetched as well to read the status and the text.
    json status =
        run("const done = arguments[arguments.length - 1];"
            "fetch('asset://localhost/' + encodeURIComponent(" +
            json((box_->data() / "out.png").string()).dump() +
            ")).then(async (r) => done({status: r.status, body: await r.text()}), (e) => done({error: "
            "String(e)}));");
    EXPECT_EQ(status["status"], json(403)) << status.dump();
    EXPECT_EQ(status["body"], json("forbidden path: " + (box_->data() / "out.png").string()))
        << status.dump();
}

TEST_F(Bridge, AppSchemeAnswers404ForUnknownPaths) {
    json r =
        run("const done = arguments[arguments.length - 1];"
            "fetch('/no/such/file.js').then((r) => done(r.status), (e) => done(String(e)));");
    EXPECT_EQ(r, json(404));
    json csp =
        run("const done = arguments[arguments.length - 1];"
            "fetch('/index.html').then((r) => done(r.headers.get('content-security-policy')), (e) => "
            "done(String(e)));");
    ASSERT_TRUE(csp.is_string());
    // A hash changes with the inline script it stands for, so the comparison stops before the
    // first one.
    EXPECT_TRUE(csp.get<std::string>().starts_with("default-src 'self'; script-src 'self' 'sha256-")) << csp;
}

TEST_F(Bridge, OpenerTakesOverNewWindowLinksAndRefusesForeignAddressesQuietly) {
    // Only the program's own listener may cancel the click: the test reads what it did. A link
    // in the same page is the control, left to the browser.
    json r = run(R"(const done = arguments[arguments.length - 1];
        const click = (target, href) => {
            const a = document.createElement("a");
            a.href = href; a.target = target; a.textContent = "x";
            document.body.appendChild(a);
            const e = new MouseEvent("click", { bubbles: true, cancelable: true, button: 0 });
            a.dispatchEvent(e);
            a.remove();
            return e.defaultPrevented;
        };
        const before = location.href;
        const blank = click("_blank", "https://evil.test/");
        setTimeout(() => {
            const stayed = location.href === before;
            const same = click("", "#opener-control");
            setTimeout(() => {
                history.replaceState(null, "", before);
                done({ blank, same, stayed });
            }, 50);
        }, 100);)");
    // blank is read right after dispatchEvent, which returns once the listeners have run. stayed
    // is taken 100 ms later, to give a navigation time to show, and before the control click,
    // which changes the address itself; replaceState then puts the address back for the test that
    // follows.
    EXPECT_EQ(r, json({{"blank", true}, {"same", false}, {"stayed", true}}));
}

// Last: it ends the program. The page holds the close with a listener, then destroys the window.
TEST_F(Bridge, ZzCloseRequestIsOfferedToThePageWhichDestroysTheWindow) {
    std::ofstream(box_->data() / ".running") << "";
    json registered = run(R"(const done = arguments[arguments.length - 1];
        window.__closeRequests = 0;
        window.__KESTROW_IPC__.listen("window:close-requested", () => { window.__closeRequests++; })
          .then(() => done(true), (e) => done(e));)");
    ASSERT_EQ(registered, json(true));
    ASSERT_TRUE(kestrow::testing::send_close_request(display()->display(), "Kestrow"));
    // The request reaches the page some time after it was sent, so the script looks at the counter
    // every 20 ms. It passes on the counter itself, so the comparison with 1 can also catch a
    // request offered twice.
    json seen = run(R"(const done = arguments[arguments.length - 1];
        const check = () => window.__closeRequests > 0 ? done(window.__closeRequests) : setTimeout(check, 20);
        check();)");
    EXPECT_EQ(seen, json(1));
    // The listener holds the close, so the window must still stand, yet the marker goes all the
    // same: its removal is tied to the close request and not to the window's end.
    EXPECT_TRUE(kestrow::testing::window_with_title_exists(display()->display(), "Kestrow"));
    EXPECT_TRUE(kestrow::testing::wait_until([&] { return !fs::exists(box_->data() / ".running"); },
                                             std::chrono::seconds(5)));
    // Destroy after the script returned, so the driver is not left waiting on a vanished page.
    run("const done = arguments[arguments.length - 1]; done(true);"
        "setTimeout(() => window.__KESTROW_IPC__.invoke('plugin:window|destroy', {}), 100);");
    EXPECT_TRUE(kestrow::testing::wait_until(
        [&] { return !kestrow::testing::window_with_title_exists(display()->display(), "Kestrow"); },
        std::chrono::seconds(10)));
}
