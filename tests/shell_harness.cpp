/*
 * Lets a test process start a desktop program on a virtual X server, steer it and look at the
 * result. Child processes run in process groups of their own and are stopped by their owners'
 * destructors. A WebDriver owns the driver child and one session, whose id forms the path of its
 * later HTTP requests, so nothing can be asked of the page before start has succeeded. The X
 * helpers share no connection: they each open the display, find the window by its title and close
 * the display again. Failures come back as null, false, an empty optional or a message.
 */
#include "shell_harness.h"

// httplib first: Xlib defines macros (Success, None) that collide with its names.
// clang-format off
#include <httplib.h>
// clang-format on

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

// POSIX leaves this declaration to the program. ChildProcess::start takes it as the base of a
// child's environment.
extern char** environ;

namespace kestrow::testing {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, the same as an empty file. Binary mode
// keeps the bytes as they are.
std::string read_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Polls on the steady clock, so a change of the system time cannot stretch or cut the wait. The
// last call after the loop catches a condition met during the final sleep, and makes sure `done`
// runs at least once even with a zero timeout. `done` may run many times, and a slow one can carry
// the wait past its limit.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
}

Sandbox::Sandbox() {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and `root` can
    // be set only afterwards.
    char tmpl[] = "/tmp/kestrow-shell-XXXXXX";
    if (mkdtemp(tmpl) == nullptr)
        throw std::runtime_error("no temporary folder: " + std::string(strerror(errno)));
    root = tmpl;
    fs::create_directories(data());
}

Sandbox::~Sandbox() {
    // The overload with an error code does not throw for a file that cannot be removed, which a
    // destructor must not do.
    std::error_code ec;
    fs::remove_all(root, ec);
}

// Overrides for ChildProcess::start, where an empty optional removes the variable. WAYLAND_DISPLAY
// has to go, or GTK could pick a Wayland session of the machine over the X server named here. The
// XDG folders lie under `root`, so what the program stores there vanishes with the sandbox, and
// the memory backend keeps its settings out of the user's own.
std::map<std::string, std::optional<std::string>> Sandbox::env(const std::string& display) const {
    return {{"DISPLAY", display},
            {"XDG_DATA_HOME", (root / "data").string()},
            {"XDG_CACHE_HOME", (root / "cache").string()},
            {"XDG_CONFIG_HOME", (root / "config").string()},
            {"GSETTINGS_BACKEND", "memory"},
            {"WAYLAND_DISPLAY", std::nullopt},
            {"NO_AT_BRIDGE", "1"}};
}

// Looks up argv[0] on the PATH and returns null when the spawn fails. Output is appended, so `out`
// and `err` may name the same file, as they do for Xvfb, without one stream overwriting the other.
std::unique_ptr<ChildProcess> ChildProcess::start(
    const std::vector<std::string>& argv, const std::map<std::string, std::optional<std::string>>& env,
    const fs::path& out, const fs::path& err) {
    // A map keeps one entry per name, so an override replaces the inherited value instead of
    // standing beside it.
    std::map<std::string, std::string> merged;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string kv = *e;
        // Split at the first '=' only, since a value may hold more: "A=b=c" gives A and "b=c".
        auto eq = kv.find('=');
        if (eq != std::string::npos) merged[kv.substr(0, eq)] = kv.substr(eq + 1);
    }
    for (const auto& [k, v] : env) {
        if (v) {
            merged[k] = *v;
        } else {
            merged.erase(k);
        }
    }
    std::vector<std::string> env_strings;
    for (const auto& [k, v] : merged) env_strings.push_back(k + "=" + v);
    std::vector<char*> envp, args;
    // The pointers lead into the strings themselves, so `env_strings` must be complete by now: a
    // later push_back could move the strings and leave the pointers dangling.
    for (auto& s : env_strings) envp.push_back(s.data());
    envp.push_back(nullptr);
    // The spawn call wants pointers to non-const characters, hence a copy of the arguments.
    std::vector<std::string> argv_copy = argv;
    for (auto& a : argv_copy) args.push_back(a.data());
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // With /dev/null as its input the child reads end of file at once instead of waiting on the
    // test's terminal.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // Group 0 makes the child the leader of a new group whose id is its own pid. kill_now relies
    // on this when it signals `-pid_`, which also reaches the helpers the child has started, but
    // not the test process.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    auto child = std::unique_ptr<ChildProcess>(new ChildProcess());
    int rc = posix_spawnp(&child->pid_, args[0], &actions, &attr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) return nullptr;
    return child;
}

ChildProcess::~ChildProcess() { kill_now(); }

// Gives the exit code, or the negated signal number: 3 for exit(3), -15 for a death by SIGTERM. An
// empty result means either that the child still runs or that an earlier call already collected
// it, so the code can be had only once.
std::optional<int> ChildProcess::wait(std::chrono::milliseconds timeout) {
    if (reaped_) return std::nullopt;
    std::optional<int> code;
    wait_until(
        [&] {
            int status = 0;
            // WNOHANG returns 0 while the child runs, which leaves the waiting to wait_until.
            pid_t r = waitpid(pid_, &status, WNOHANG);
            if (r == pid_) {
                // Once collected, the pid may be given to another process. This flag keeps later
                // calls from waiting on it or signalling it.
                reaped_ = true;
                code = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
                return true;
            }
            return false;
        },
        timeout);
    return code;
}

// Can be called repeatedly: a collected child is left alone. The group first gets SIGTERM and two
// seconds to leave in order, then SIGKILL.
void ChildProcess::kill_now() {
    if (reaped_ || pid_ <= 0) return;
    ::kill(-pid_, SIGTERM);
    if (!wait(std::chrono::milliseconds(2000))) {
        ::kill(-pid_, SIGKILL);
        int status = 0;
        // SIGKILL cannot be caught or ignored, so this wait may block without a time limit.
        waitpid(pid_, &status, 0);
        reaped_ = true;
    }
}

std::unique_ptr<Xvfb> Xvfb::start(const fs::path& log) {
    int fds[2];
    if (pipe(fds) != 0) return nullptr;
    // -displayfd picks a free display and writes its number to the descriptor: no races between
    // test binaries that run at the same time.
    int keep = fcntl(fds[1], F_DUPFD, 50);
    // The duplicate, numbered 50 or higher, takes over from this end. F_DUPFD leaves close-on-exec
    // off, so the server inherits it under the number passed on its command line.
    close(fds[1]);
    auto x = std::unique_ptr<Xvfb>(new Xvfb());
    // -noreset keeps the server from starting over when its last client leaves, as can happen with
    // helpers that connect and disconnect for each question.
    x->server_ = ChildProcess::start({"Xvfb", "-displayfd", std::to_string(keep), "-screen", "0",
                                      "1280x1024x24", "-nolisten", "tcp", "-noreset"},
                                     {}, log, log);
    // The test's own copy of the write end must be closed before reading. Otherwise a server that
    // dies early would never produce end of file, and the read below would block for good.
    close(keep);
    if (!x->server_) {
        close(fds[0]);
        return nullptr;
    }
    // The server writes its number and a newline once it accepts connections, so the display is
    // usable as soon as this function returns: "99\n" becomes ":99". No digits at all means the
    // server ended first.
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) return nullptr;
    x->display_ = ":" + number;
    return x;
}

namespace {

// Windows come and go while the program starts and stops, so one may vanish between listing and
// reading it; Xlib's default handler would end the test process for that.
int ignore_vanished_window(Display*, XErrorEvent*) { return 0; }

Window find_window_unguarded(Display* dpy, Window root, const std::string& title);

// Runs the whole search under the forgiving error handler. That handler belongs to the process,
// not to the connection, so X calls must not run on other threads meanwhile.
Window find_window(Display* dpy, Window root, const std::string& title) {
    auto previous = XSetErrorHandler(ignore_vanished_window);
    Window found = find_window_unguarded(dpy, root, title);
    // X errors arrive late. The round trip brings in those caused by the search before the
    // previous handler returns, which might end the process for them.
    XSync(dpy, False);
    XSetErrorHandler(previous);
    return found;
}

// Searches depth first and returns the first window whose name equals the title exactly and that
// is viewable, meaning mapped along with its ancestors; 0 if there is none. A window with the
// right title that is not viewable is passed over, but its children are still searched.
Window find_window_unguarded(Display* dpy, Window root, const std::string& title) {
    Window parent, *children = nullptr;
    Window ignored;
    unsigned n = 0;
    if (!XQueryTree(dpy, root, &ignored, &parent, &children, &n)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < n && found == 0; ++i) {
        char* name = nullptr;
        if (XFetchName(dpy, children[i], &name) && name != nullptr) {
            if (title == name) {
                XWindowAttributes attrs;
                if (XGetWindowAttributes(dpy, children[i], &attrs) && attrs.map_state == IsViewable)
                    found = children[i];
            }
            XFree(name);
        }
        if (found == 0) found = find_window_unguarded(dpy, children[i], title);
    }
    if (children) XFree(children);
    return found;
}

}  // namespace

bool window_with_title_exists(const std::string& display, const std::string& title) {
    Display* dpy = XOpenDisplay(display.c_str());
    if (dpy == nullptr) return false;
    Window w = find_window(dpy, DefaultRootWindow(dpy), title);
    XCloseDisplay(dpy);
    return w != 0;
}

// Sends the message a window manager sends for the close button. True means it was sent, not that
// the window has closed: the program decides that, so the caller has to wait for the effect.
bool send_close_request(const std::string& display, const std::string& title) {
    Display* dpy = XOpenDisplay(display.c_str());
    if (dpy == nullptr) return false;
    Window w = find_window(dpy, DefaultRootWindow(dpy), title);
    if (w == 0) {
        XCloseDisplay(dpy);
        return false;
    }
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    // Format 32 makes Xlib take the data as longs, which is why the atom is cast to one.
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(dpy, w, False, NoEventMask, &ev);
    XFlush(dpy);
    XCloseDisplay(dpy);
    return true;
}

bool type_keys_into_window(const std::string& display, const std::string& title,
                           const std::vector<std::string>& keysyms) {
    Display* dpy = XOpenDisplay(display.c_str());
    if (dpy == nullptr) return false;
    Window w = find_window(dpy, DefaultRootWindow(dpy), title);
    if (w == 0) {
        XCloseDisplay(dpy);
        return false;
    }
    // No window manager runs under Xvfb: the focus is given as one would.
    XRaiseWindow(dpy, w);
    // The server refuses focus for a window that is not viewable; find_window returns only
    // viewable ones.
    XSetInputFocus(dpy, w, RevertToParent, CurrentTime);
    XSync(dpy, False);
    // The sync proves only that the server has handled the focus change. The pause gives the
    // program time to take it in before keys arrive.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    for (const auto& name : keysyms) {
        // Takes keysym names such as "Return". Only the key is looked up and no modifier is added.
        KeyCode code = XKeysymToKeycode(dpy, XStringToKeysym(name.c_str()));
        // The last argument is a delay in milliseconds; CurrentTime is 0, so the key goes out at
        // once.
        XTestFakeKeyEvent(dpy, code, True, CurrentTime);
        XTestFakeKeyEvent(dpy, code, False, CurrentTime);
        XSync(dpy, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    XCloseDisplay(dpy);
    return true;
}

// Each row becomes one string with its columns joined by "|", and NULL as an empty field: (1,
// NULL, 'x') gives "1||x". Errors come back as rows too, so a failed comparison in a test shows
// the reason.
std::vector<std::string> read_rows(const fs::path& db, const std::string& sql) {
    sqlite3* raw = nullptr;
    if (sqlite3_open_v2(db.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails, and it must be closed as
        // well.
        sqlite3_close_v2(raw);
        return {"cannot open " + db.string()};
    }
    std::vector<std::string> rows;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(raw, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        rows = {"query failed: " + std::string(sqlite3_errmsg(raw))};
    } else {
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            std::string row;
            for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                if (i > 0) row += "|";
                const unsigned char* text = sqlite3_column_text(stmt, i);
                if (text != nullptr) row += reinterpret_cast<const char*>(text);
            }
            rows.push_back(std::move(row));
        }
        // An error halfway keeps the rows read so far and adds the message as the last one.
        if (rc != SQLITE_DONE) rows.push_back("query failed: " + std::string(sqlite3_errmsg(raw)));
    }
    sqlite3_finalize(stmt);
    sqlite3_close_v2(raw);
    return rows;
}

std::array<std::uint8_t, 3> Screenshot::pixel(int x, int y) const {
    // Rows follow each other without padding, three bytes a pixel: at width 4, pixel (1, 2) starts
    // at (2 * 4 + 1) * 3 = 27. Nothing checks the range, so x and y must lie inside the picture.
    const auto at = static_cast<std::size_t>(y * width + x) * 3;
    return {rgb[at], rgb[at + 1], rgb[at + 2]};
}

std::size_t Screenshot::distinct_colours() const {
    std::set<std::uint32_t> seen;
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3)
        seen.insert(std::uint32_t{rgb[i]} << 16 | std::uint32_t{rgb[i + 1]} << 8 | rgb[i + 2]);
    return seen.size();
}

namespace {

// Xlib's default handler ends the process; a window unmapped between finding and reading it is a
// failed capture, not a crash.
int capture_error = 0;
// capture_window sets `capture_error` to 0 before its request and reads it after a sync; anything
// else there means the capture failed.
int note_capture_error(Display*, XErrorEvent* e) {
    capture_error = e->error_code;
    return 0;
}

// The position of the lowest set bit of a colour mask and its width, to read any visual's pixels.
std::pair<int, int> mask_shift(unsigned long mask) {
    // 0xF800, red in a 16-bit 5-6-5 visual, gives shift 11 and width 5. An empty mask gives {0,
    // 0}.
    int shift = 0, bits = 0;
    while (mask != 0 && (mask & 1) == 0) {
        mask >>= 1;
        ++shift;
    }
    while ((mask & 1) != 0) {
        mask >>= 1;
        ++bits;
    }
    return {shift, bits};
}

// Stretches a channel of any width to 0..255: with 5 bits, 31 becomes 255 and 16 becomes 16 * 255
// / 31 = 131. A width of 0 returns early, as it would divide by zero.
std::uint8_t channel(unsigned long pixel, std::pair<int, int> shift_bits) {
    auto [shift, bits] = shift_bits;
    if (bits == 0) return 0;
    unsigned long value = (pixel >> shift) & ((1ul << bits) - 1);
    return static_cast<std::uint8_t>(value * 255 / ((1ul << bits) - 1));
}

}  // namespace

std::optional<Screenshot> capture_window(const std::string& display, const std::string& title) {
    Display* dpy = XOpenDisplay(display.c_str());
    if (dpy == nullptr) return std::nullopt;
    std::optional<Screenshot> out;
    Window w = find_window(dpy, DefaultRootWindow(dpy), title);
    XWindowAttributes attrs;
    if (w != 0 && XGetWindowAttributes(dpy, w, &attrs)) {
        capture_error = 0;
        auto previous = XSetErrorHandler(note_capture_error);
        // The size was read a moment earlier. If the window has since shrunk or been unmapped, the
        // server answers with an error, which the handler notes.
        XImage* image = XGetImage(dpy, w, 0, 0, static_cast<unsigned>(attrs.width),
                                  static_cast<unsigned>(attrs.height), AllPlanes, ZPixmap);
        XSync(dpy, False);
        XSetErrorHandler(previous);
        if (image != nullptr && capture_error == 0) {
            Screenshot shot;
            shot.width = image->width;
            shot.height = image->height;
            shot.rgb.reserve(static_cast<std::size_t>(shot.width) * static_cast<std::size_t>(shot.height) *
                             3);
            auto r = mask_shift(image->red_mask), g = mask_shift(image->green_mask),
                 b = mask_shift(image->blue_mask);
            for (int y = 0; y < shot.height; ++y) {
                for (int x = 0; x < shot.width; ++x) {
                    // XGetPixel deals with the image's depth and byte order; the masks then pick
                    // out the channels.
                    unsigned long p = XGetPixel(image, x, y);
                    shot.rgb.push_back(channel(p, r));
                    shot.rgb.push_back(channel(p, g));
                    shot.rgb.push_back(channel(p, b));
                }
            }
            out = std::move(shot);
        }
        // An image can exist although an error was noted, so it is freed apart from the success
        // branch.
        if (image != nullptr) XDestroyImage(image);
    }
    XCloseDisplay(dpy);
    return out;
}

bool write_png(const Screenshot& shot, const fs::path& file) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    // The pixbuf borrows the bytes of `shot` and, with no destroy function given, does not free
    // them. It is released before returning, while `shot` still lives. The row stride is exactly
    // width * 3, matching the unpadded layout that capture_window fills.
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(shot.rgb.data(), GDK_COLORSPACE_RGB, FALSE, 8, shot.width,
                                                 shot.height, shot.width * 3, nullptr, nullptr);
    if (pixbuf == nullptr) return false;
    GError* error = nullptr;
    bool saved = gdk_pixbuf_save(pixbuf, file.c_str(), "png", &error, nullptr);
    g_clear_error(&error);
    g_object_unref(pixbuf);
    return saved;
}

namespace {

// Binding to port 0 lets the kernel choose, and getsockname tells which port it took. The socket
// is closed so the driver can bind the number itself; nothing reserves it from then on, so it
// should be used straight away.
int free_port() {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
    int port = ntohs(addr.sin_port);
    close(s);
    return port;
}

}  // namespace

std::unique_ptr<WebDriver> WebDriver::start(const std::string& binary, const std::vector<std::string>& args,
                                            const std::map<std::string, std::optional<std::string>>& env,
                                            const fs::path& log_dir, std::string& error) {
    auto d = std::unique_ptr<WebDriver>(new WebDriver());
    d->port_ = free_port();
    // The driver launches the program, so the environment and the log files given here serve for
    // both. On each early return below, destroying `d` also stops the driver.
    d->driver_ = ChildProcess::start({"WebKitWebDriver", "--port=" + std::to_string(d->port_)}, env,
                                     log_dir / "driver.out", log_dir / "driver.err");
    if (!d->driver_) {
        error = "WebKitWebDriver did not start";
        return nullptr;
    }
    httplib::Client http("127.0.0.1", d->port_);
    http.set_connection_timeout(1);
    // Any HTTP answer counts, whatever its status: the question is only whether the driver is
    // listening yet.
    if (!wait_until([&] { return static_cast<bool>(http.Get("/status")); }, std::chrono::seconds(10))) {
        error = "WebKitWebDriver did not answer";
        return nullptr;
    }
    // Creating the session includes launching the program, which may take much longer than a
    // status request.
    http.set_read_timeout(60);
    nlohmann::json caps = {
        {"capabilities",
         {{"alwaysMatch", {{"webkitgtk:browserOptions", {{"binary", binary}, {"args", args}}}}}}}};
    auto res = http.Post("/session", caps.dump(), "application/json");
    if (!res) {
        error = "no answer to the new session request";
        return nullptr;
    }
    // With exceptions off, text that is not JSON gives a discarded value, which fails is_object.
    // An error answer has a "value" too, but no "sessionId" in it.
    auto body = nlohmann::json::parse(res->body, nullptr, false);
    if (!body.is_object() || !body.contains("value") || !body["value"].contains("sessionId")) {
        error = "session not created: " + res->body;
        return nullptr;
    }
    d->session_ = body["value"]["sessionId"].get<std::string>();
    return d;
}

// The driver passes a callback as the script's last argument, and what the script hands to it
// becomes the result. A script that ends with null gives JSON null, which differs from the empty
// optional of a failure.
std::optional<nlohmann::json> WebDriver::execute_async(const std::string& script, std::string& error) {
    httplib::Client http("127.0.0.1", port_);
    // Longer than the 90 s script timeout the desktop tests set, so the driver's own timeout
    // report arrives before this client gives up.
    http.set_read_timeout(120);
    nlohmann::json request = {{"script", script}, {"args", nlohmann::json::array()}};
    auto res = http.Post("/session/" + session_ + "/execute/async", request.dump(), "application/json");
    if (!res) {
        error = "no answer from the driver";
        return std::nullopt;
    }
    auto body = nlohmann::json::parse(res->body, nullptr, false);
    if (!body.is_object() || !body.contains("value")) {
        error = "unexpected driver answer: " + res->body;
        return std::nullopt;
    }
    if (res->status != 200) {
        error = body["value"].dump();
        return std::nullopt;
    }
    return body["value"];
}

std::optional<std::string> element_id(const nlohmann::json& value) {
    // The key by which the WebDriver standard marks a reference to an element.
    static const std::string key = "element-6066-11e4-a52e-4f735466cecf";
    if (value.is_object() && value.contains(key) && value[key].is_string())
        return value[key].get<std::string>();
    return std::nullopt;
}

// `path` is added after the session id and starts with a slash. A command without a result answers
// with a null "value", so success shows in has_value(), not in the content.
std::optional<nlohmann::json> WebDriver::post(const std::string& path, const nlohmann::json& body,
                                              std::string& error) {
    httplib::Client http("127.0.0.1", port_);
    http.set_read_timeout(60);
    auto res = http.Post("/session/" + session_ + path, body.dump(), "application/json");
    if (!res) {
        error = "no answer from the driver";
        return std::nullopt;
    }
    auto answer = nlohmann::json::parse(res->body, nullptr, false);
    if (res->status != 200 || !answer.is_object()) {
        error = res->body;
        return std::nullopt;
    }
    return answer.value("value", nlohmann::json());
}

// The script polls without a deadline of its own; the session's script timeout ends the wait, and
// then this returns false.
bool WebDriver::wait_for_bridge(std::string& error) {
    auto ready = execute_async(R"(const done = arguments[arguments.length - 1];
        const check = () => (window.__KESTROW_IPC__ && document.readyState === "complete") ? done(true) : setTimeout(check, 20);
        check();)",
                               error);
    return ready && *ready == nlohmann::json(true);
}

bool WebDriver::click(const std::string& element, std::string& error) {
    return post("/element/" + element + "/click", nlohmann::json::object(), error).has_value();
}

bool WebDriver::key_actions(const nlohmann::json& actions, std::string& error) {
    nlohmann::json body = {{"actions", {{{"type", "key"}, {"id", "keyboard"}, {"actions", actions}}}}};
    bool ok = post("/actions", body, error).has_value();
    httplib::Client http("127.0.0.1", port_);
    http.set_read_timeout(10);
    // Releases keys that are still down, even after a failed request, so none stays pressed into
    // the next input. The answer does not affect the result.
    http.Delete("/session/" + session_ + "/actions");
    return ok;
}

bool WebDriver::type_text(const std::string& text, std::string& error) {
    nlohmann::json actions = nlohmann::json::array();
    // One action per code point: UTF-8 continuation bytes stay with their lead byte.
    for (std::size_t i = 0; i < text.size();) {
        // "é" is the bytes C3 A9: A9 masked with C0 gives 80, so n grows to 2 and both bytes go
        // out as one key.
        std::size_t n = 1;
        while (i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80) ++n;
        const std::string key = text.substr(i, n);
        actions.push_back({{"type", "keyDown"}, {"value", key}});
        actions.push_back({{"type", "keyUp"}, {"value", key}});
        i += n;
    }
    return key_actions(actions, error);
}

// Presses the keys in order and releases them in reverse, so a modifier listed first is held
// throughout: Control, a gives Control down, a down, a up, Control up.
bool WebDriver::press_chord(const std::vector<std::string>& keys, std::string& error) {
    nlohmann::json actions = nlohmann::json::array();
    for (const auto& key : keys) actions.push_back({{"type", "keyDown"}, {"value", key}});
    for (auto key = keys.rbegin(); key != keys.rend(); ++key)
        actions.push_back({{"type", "keyUp"}, {"value", *key}});
    return key_actions(actions, error);
}

bool WebDriver::set_script_timeout(std::chrono::milliseconds timeout) {
    httplib::Client http("127.0.0.1", port_);
    http.set_read_timeout(10);
    // The protocol counts in milliseconds, as does the parameter's type: 90 seconds are sent as
    // 90000.
    nlohmann::json request = {{"script", timeout.count()}};
    auto res = http.Post("/session/" + session_ + "/timeouts", request.dump(), "application/json");
    return res && res->status == 200;
}

// Clearing the id makes a second call do nothing, so a test may end the session itself before the
// destructor does.
void WebDriver::end_session() {
    if (session_.empty()) return;
    httplib::Client http("127.0.0.1", port_);
    http.set_read_timeout(10);
    http.Delete("/session/" + session_);
    session_.clear();
}

// The session has to end first, while the driver is still there to answer; resetting `driver_`
// then stops its process group.
WebDriver::~WebDriver() {
    end_session();
    driver_.reset();
}

// One server serves the whole test process, started at the first call. A failed start is not
// retried: later calls return the empty string again. `logs` is built before `x` and so destroyed
// after it, which stops the server before its log folder is removed.
const std::string& shared_display() {
    static Sandbox logs;
    static std::unique_ptr<Xvfb> x = Xvfb::start(logs.root / "xvfb.log");
    static const std::string none;
    return x ? x->display() : none;
}

}  // namespace kestrow::testing
