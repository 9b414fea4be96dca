/*
 * Runs the GTK application and its web windows from start to exit. run_application opens the
 * display, loads the saved window states and enters the main loop, where an idle callback runs the
 * setup hook. build_window joins a web view, its page bridge and a GTK window into one WebWindow.
 * The list behind web_windows owns these objects, while signal handlers borrow raw pointers to
 * them. A window leaves the list in on_destroy, and the last one to leave ends the loop. Geometry
 * gathers in app.window_state and is written on a timer, at closing and after the loop.
 */
#include "shell/application.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/known_folders.h"
#include "shell/bridge.h"
#include "shell/gobject_ptr.h"
#include "shell/painting.h"
#include "shell/schemes.h"
#include "shell/web_window.h"
#include "shell/window_geometry.h"
#include "shell/windows.h"

namespace kestrow::shell {

namespace {

// Holds pointers rather than objects so that a WebWindow keeps its address when the list grows or
// shrinks; signal handlers hold that address until on_destroy erases the entry. No lock guards the
// list, so it must be used from one thread.
std::vector<std::unique_ptr<WebWindow>>& web_windows() {
    static std::vector<std::unique_ptr<WebWindow>> list;
    return list;
}

// The web process hands back what the page's work leaves behind (garbage not yet collected, caches)
// only under memory pressure, which by default comes at a third of the machine's memory, so over a
// long session it kept growing. WebKit weighs the pressure by the process's anonymous dirty memory;
// from the strict threshold on it asks for a collection at each poll, and a collection comes only
// after a few such asks, so at 1,000 MB a session swung between about 700 and 1,150 MB. At 400 MB a
// session stays near its live size, but a strict poll also throws the compiled script away: every
// 5 s it made opening a long list about 1.3-1.5x slower, every 30 s it asked too seldom to collect,
// and every 10 s keeps the session flat with the opening as quick as at 1,000 MB.
constexpr guint kWebProcessMemoryLimitMb = 400;
constexpr guint kWebProcessPressurePollSeconds = 10;

// Built on the first call and kept for the life of the process, so the windows share one context
// with its storage and settings. Later calls return it without looking at their app argument.
WebKitWebContext* shared_web_context(Application& app) {
    static WebKitWebContext* context = nullptr;
    if (context != nullptr) return context;
    // An unknown folder becomes an empty string and then a null property, which leaves WebKit to
    // its own default for that directory.
    auto data = platform::application_data_folder();
    auto cache = platform::application_cache_folder();
    std::string data_dir = data ? (*data / "webview").string() : std::string();
    std::string cache_dir = cache ? (*cache / "webview").string() : std::string();
    // Persistent storage under the data folder: localStorage, IndexedDB and the rest survive restarts.
    auto manager = adopt(webkit_website_data_manager_new(
        "base-data-directory", data_dir.empty() ? nullptr : data_dir.c_str(), "base-cache-directory",
        cache_dir.empty() ? nullptr : cache_dir.c_str(), nullptr));
    WebKitMemoryPressureSettings* pressure = webkit_memory_pressure_settings_new();
    webkit_memory_pressure_settings_set_memory_limit(pressure, kWebProcessMemoryLimitMb);
    // The thresholds are fractions of the limit: of 400 MB, 0.3 is 120 MB and 0.5 is 200 MB. The
    // conservative one has to stay below the strict one.
    webkit_memory_pressure_settings_set_conservative_threshold(pressure, 0.3);
    webkit_memory_pressure_settings_set_strict_threshold(pressure, 0.5);
    webkit_memory_pressure_settings_set_poll_interval(pressure, kWebProcessPressurePollSeconds);
    // The data manager and the memory settings can be given only at construction, hence the
    // properties here. The settings may be freed right after, as the context keeps its own copy.
    context = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", manager.get(),
                                              "memory-pressure-settings", pressure, nullptr));
    webkit_memory_pressure_settings_free(pressure);
    webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    // Done before the context is handed out, so the schemes are in place when the first view loads
    // its page.
    register_schemes(context, &app.context);
    if (app.options.allow_automation) {
        webkit_web_context_set_automation_allowed(context, TRUE);
        g_signal_connect(context, "automation-started",
                         G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer) {
                             WebKitApplicationInfo* info = webkit_application_info_new();
                             webkit_application_info_set_name(info, "kestrow");
                             webkit_automation_session_set_application_info(session, info);
                             webkit_application_info_unref(info);
                             g_signal_connect(
                                 session, "create-web-view",
                                 G_CALLBACK(+[](WebKitAutomationSession*, gpointer) -> WebKitWebView* {
                                     // The automation session gets the existing main view instead
                                     // of a new one, or null when there is none. WebKit requires
                                     // that view to be marked as controlled by automation, which
                                     // build_window does at construction.
                                     WebWindow* w = web_window_by_label("main");
                                     return w ? w->view : nullptr;
                                 }),
                                 nullptr);
                         }),
                         nullptr);
    }
    return context;
}

// The added slash ends the host name: with the origin alone, an address whose host merely begins
// with the same letters would match too.
bool is_app_uri(const char* uri) {
    if (uri == nullptr) return false;
    std::string_view u = uri;
    return u.starts_with(std::string(kAppOrigin) + "/");
}

// Navigation never leaves the app origin, and the page opens no windows of its own.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
        WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
        WebKitURIRequest* request = webkit_navigation_action_get_request(action);
        const char* uri = webkit_uri_request_get_uri(request);
        std::string_view u = uri ? uri : "";
        if (is_app_uri(uri) || u == "about:blank" || u.starts_with("data:")) {
            webkit_policy_decision_use(decision);
        } else {
            webkit_policy_decision_ignore(decision);
        }
        return TRUE;
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    // FALSE leaves the remaining kinds, such as responses, to WebKit's default handling; the TRUE
    // returns above say that the decision was already used or ignored.
    return FALSE;
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    // Waiting for the commit matters: until then the old document is still in place, and a load
    // that fails earlier leaves its listeners working.
    if (event == WEBKIT_LOAD_COMMITTED) {
        // A new document: the old page's listeners are gone with it.
        static_cast<WebWindow*>(data)->listeners.clear();
    }
}

// The page's process ending or going quiet leaves the window blank or frozen: the log says why.
void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
    const char* why = reason == WEBKIT_WEB_PROCESS_CRASHED                 ? "it crashed"
                      : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "it exceeded its memory limit"
                                                                           : "the program ended it";
    std::fprintf(stderr, "the web process of window %s ended: %s\n",
                 static_cast<WebWindow*>(data)->label.c_str(), why);
}

// The property changes in both directions, so its current value tells which message applies.
void on_responsiveness_changed(WebKitWebView* view, GParamSpec*, gpointer data) {
    std::fprintf(stderr, "the web process of window %s %s\n", static_cast<WebWindow*>(data)->label.c_str(),
                 webkit_web_view_get_is_web_process_responsive(view) ? "answers again" : "stopped answering");
}

// Stores position and size in device pixels: a width of 800 at scale factor 2 is kept as 1600, and
// restore_window_state divides again. A hidden window is passed over, so its last visible values
// stay.
void remember_geometry(WebWindow& w) {
    Application& app = *w.app;
    if ((app.window_state.flags & platform::kRememberedState) == 0) return;
    GtkWindow* win = w.window;
    if (!gtk_widget_get_visible(GTK_WIDGET(win))) return;
    platform::WindowState& s = app.window_state.states[w.label];
    bool maximized = gtk_window_is_maximized(win);
    s.maximized = maximized;
    // While the window is maximized only the flag changes, so the last normal position and size
    // survive. A label first recorded while maximized has zeros there, which restore_window_state
    // does not use as a size.
    if (!maximized) {
        int scale = std::max(1, gtk_widget_get_scale_factor(GTK_WIDGET(win)));
        int x = 0, y = 0, width = 0, height = 0;
        gtk_window_get_position(win, &x, &y);
        gtk_window_get_size(win, &width, &height);
        s.x = x * scale;
        s.y = y * scale;
        s.width = width * scale;
        s.height = height * scale;
    }
}

// TRUE keeps the window open, FALSE lets GTK destroy it; the hook hears of the request in both
// cases. close_window_within calls this directly with a null event, so the event argument must
// stay unused.
gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer data) {
    auto* w = static_cast<WebWindow*>(data);
    Application& app = *w->app;
    if (app.hooks.window_event) app.hooks.window_event(app, w->label, WindowEventKind::CloseRequested);
    if (page_listens(*w, "window:close-requested")) {
        // The page decides: it destroys the window itself when it is ready to close.
        emit_to_page(*w, "window:close-requested", "{}");
        return TRUE;
    }
    // Must happen before the window goes away, since remember_geometry reads the live, visible
    // window.
    remember_geometry(*w);
    save_window_states(app);
    return FALSE;
}

// Moves and resizes come in bursts; the file is written once the burst is over.
void schedule_state_save(Application& app) {
    // A running timer is not pushed back by further calls. Events at 0, 200 and 400 ms lead to one
    // write at about 500 ms, which holds the newest geometry because remember_geometry has updated
    // the map meanwhile. The app must outlive the timer.
    static guint pending = 0;
    if (pending != 0) return;
    pending = g_timeout_add(
        500,
        [](gpointer data) -> gboolean {
            pending = 0;
            save_window_states(*static_cast<Application*>(data));
            return G_SOURCE_REMOVE;
        },
        &app);
}

// Serves both configure-event and window-state-event, so maximizing is recorded as well as moving
// and resizing. FALSE lets GTK go on with its own handling.
gboolean on_configure(GtkWidget*, GdkEvent*, gpointer data) {
    auto* w = static_cast<WebWindow*>(data);
    remember_geometry(*w);
    if (gtk_widget_get_visible(GTK_WIDGET(w->window))) schedule_state_save(*w->app);
    return FALSE;
}

void on_destroy(GtkWidget*, gpointer data) {
    auto* w = static_cast<WebWindow*>(data);
    Application& app = *w->app;
    // The hook runs while the window is still in the list and can be looked up by label. Erasing
    // the entry below deletes the WebWindow, so w must not be used after that.
    if (app.hooks.window_event) app.hooks.window_event(app, w->label, WindowEventKind::Destroyed);
    auto& list = web_windows();
    std::erase_if(list, [&](const std::unique_ptr<WebWindow>& p) { return p.get() == w; });
    if (list.empty()) gtk_main_quit();
}

}  // namespace

WebWindow* web_window_by_label(const std::string& label) {
    for (auto& w : web_windows())
        if (w->label == label) return w.get();
    return nullptr;
}

WebWindow* web_window_by_content(WebKitUserContentManager* content) {
    for (auto& w : web_windows())
        if (w->content == content) return w.get();
    return nullptr;
}

// Returns a copy, so a caller may destroy windows while walking it. Each pointer goes stale once
// its window is destroyed.
std::vector<WebWindow*> all_web_windows() {
    std::vector<WebWindow*> out;
    for (auto& w : web_windows()) out.push_back(w.get());
    return out;
}

// An event whose listeners have all been removed counts as unheard, even if its key is still in
// the map.
bool page_listens(const WebWindow& w, const std::string& event) {
    auto it = w.listeners.find(event);
    return it != w.listeners.end() && !it->second.empty();
}

void emit_to_page(WebWindow& w, const std::string& event, const std::string& payload_json) {
    nlohmann::json message = {{"event", event},
                              {"payload", nlohmann::json::parse(payload_json, nullptr, false)}};
    // The message is dumped twice: once to JSON text, then that text to a quoted string literal,
    // so quotes and backslashes in the payload cannot end the literal. {"a":1} becomes
    // "{\"a\":1}". A page that has not defined __kestrowEmit ignores the script.
    std::string script =
        "window.__kestrowEmit && window.__kestrowEmit(" + nlohmann::json(message.dump()).dump() + ")";
    webkit_web_view_evaluate_javascript(w.view, script.c_str(), static_cast<gssize>(script.size()),
                                        kBridgeWorld, nullptr, nullptr, nullptr, nullptr);
}

// gtk_widget_destroy emits no delete-event, so the page is not asked. It runs on_destroy, which
// frees w: the geometry has to be read first, and the caller's reference is dead afterwards.
void destroy_web_window(WebWindow& w) {
    remember_geometry(w);
    save_window_states(*w.app);
    gtk_widget_destroy(GTK_WIDGET(w.window));
}

CommandContext Application::command_context(const std::string& window_label) {
    CommandContext c;
    c.app = &app;
    c.window_label = window_label;
    c.confirmations = confirmations.get();
    c.export_destinations = export_destinations.get();
    c.pools = pools.get();
    return c;
}

// Both error returns come before the GTK window is created, so a failure leaves neither a window
// nor a list entry behind.
std::expected<void, std::string> build_window(Application& app, const WindowConfig& config) {
    WebKitWebContext* context = shared_web_context(app);
    if (context == nullptr) return std::unexpected(std::string("the web context could not be created"));
    auto w = std::make_unique<WebWindow>();
    w->app = &app;
    w->label = config.label;
    // The view takes its own reference to the content manager.
    auto content = adopt(webkit_user_content_manager_new());
    // A borrowed pointer: it outlives the local owner because the view holds a reference.
    w->content = content.get();
    install_bridge(*w, app.options.echo_handler);
    w->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                           "user-content-manager", w->content, "is-controlled-by-automation",
                                           app.options.allow_automation ? TRUE : FALSE, nullptr));
    if (w->view == nullptr) return std::unexpected(std::string("the web view could not be created"));
    WebKitSettings* settings = webkit_web_view_get_settings(w->view);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_enable_write_console_messages_to_stdout(settings, app.options.allow_automation);
    g_signal_connect(w->view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
    // The handlers receive the object's heap address, which stays the same when the unique_ptr
    // moves into the list at the end.
    g_signal_connect(w->view, "load-changed", G_CALLBACK(on_load_changed), w.get());
    g_signal_connect(w->view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), w.get());
    g_signal_connect(w->view, "notify::is-web-process-responsive", G_CALLBACK(on_responsiveness_changed),
                     w.get());
    g_signal_connect(w->view, "close", G_CALLBACK(+[](WebKitWebView*, gpointer data) {
                         destroy_web_window(*static_cast<WebWindow*>(data));
                     }),
                     w.get());

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    w->window = GTK_WINDOW(window);
    gtk_window_set_title(w->window, config.title.c_str());
    gtk_window_set_default_size(w->window, config.width, config.height);
    gtk_window_set_resizable(w->window, config.resizable);
    gtk_window_set_decorated(w->window, config.decorations);
    gtk_window_set_deletable(w->window, config.closable);
    gtk_window_set_keep_above(w->window, config.always_on_top);
    gtk_window_set_skip_taskbar_hint(w->window, config.skip_taskbar);
    gtk_window_set_accept_focus(w->window, config.focus);
    if (config.min_width > 0 || config.min_height > 0) {
        GdkGeometry hints{};
        hints.min_width = config.min_width;
        hints.min_height = config.min_height;
        gtk_window_set_geometry_hints(w->window, nullptr, &hints, GDK_HINT_MIN_SIZE);
    }
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(w->view));
    g_signal_connect(window, "delete-event", G_CALLBACK(on_delete_event), w.get());
    g_signal_connect(window, "configure-event", G_CALLBACK(on_configure), w.get());
    g_signal_connect(window, "window-state-event", G_CALLBACK(on_configure), w.get());
    g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), w.get());
    register_window(config.label, w->window);

    std::string url = std::string(kAppOrigin) + "/" + config.url;
    webkit_web_view_load_uri(w->view, url.c_str());
    if (config.maximized) gtk_window_maximize(w->window);
    const auto& skip = app.window_state.skip_initial_restore;
    if (std::find(skip.begin(), skip.end(), config.label) == skip.end()) {
        restore_window_state(app, config.label, app.window_state.flags);
    }
    // The view is shown on its own, so a window configured as hidden later needs only to be shown
    // itself.
    gtk_widget_show(GTK_WIDGET(w->view));
    if (config.visible) gtk_widget_show_all(window);
    web_windows().push_back(std::move(w));
    return {};
}

// Applies just the parts named in flags, and returns true once both the window and a saved entry
// are found, even if no part applied. Device pixels are divided by the current scale factor: 1600
// becomes 800 at factor 2 and stays 1600 at factor 1.
bool restore_window_state(Application& app, const std::string& label, unsigned flags) {
    WebWindow* w = web_window_by_label(label);
    auto it = app.window_state.states.find(label);
    if (w == nullptr || it == app.window_state.states.end()) return false;
    const platform::WindowState& s = it->second;
    int scale = std::max(1, gtk_widget_get_scale_factor(GTK_WIDGET(w->window)));
    if ((flags & platform::kStatePosition) != 0) gtk_window_move(w->window, s.x / scale, s.y / scale);
    if ((flags & platform::kStateSize) != 0 && s.width > 0 && s.height > 0) {
        gtk_window_resize(w->window, s.width / scale, s.height / scale);
    }
    if ((flags & platform::kStateMaximized) != 0 && s.maximized) {
        gtk_window_maximize(w->window);
        // GTK reports the state only once the window is mapped; setup must know it before.
        g_object_set_data(G_OBJECT(w->window), kMaximizeRequested, GINT_TO_POINTER(1));
    }
    return true;
}

void save_window_states(Application& app) {
    if (app.window_state.file.empty()) return;
    platform::save_window_states(app.window_state.file, app.window_state.states);
}

// The window's default icon, 32 by 32 RGBA (4096 bytes), drawn at start: a teal disc with a
// lighter ring, the product's mark until a designed icon exists.
static void set_default_icon() {
    // The pixbuf does not copy these bytes and is given no function to free them, so the array is
    // static and outlives the icon.
    static std::array<guchar, 32 * 32 * 4> pixels{};
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            // The centre lies between pixels 15 and 16. Pixel (27, 15) is about 11.5 away and
            // falls in the ring; the corner (0, 0) is about 21.9 away and stays transparent.
            double dx = x - 15.5, dy = y - 15.5, r = std::sqrt(dx * dx + dy * dy);
            // Four bytes per pixel, row by row: x 2, y 1 starts at byte 136.
            guchar* p = &pixels[static_cast<std::size_t>((y * 32 + x) * 4)];
            bool ring = r >= 11.0 && r < 14.0;
            p[0] = ring ? 0x7f : 0x1f;
            p[1] = ring ? 0xd1 : 0x7a;
            p[2] = ring ? 0xc2 : 0x74;
            p[3] = r < 15.0 ? 0xff : 0x00;
        }
    }
    auto icon = adopt(gdk_pixbuf_new_from_data(pixels.data(), GDK_COLORSPACE_RGB, TRUE, 8, 32, 32, 32 * 4,
                                               nullptr, nullptr));
    gtk_window_set_default_icon(icon.get());
}

namespace {

// The loop needs the copy from all_web_windows, because each destroy removes an entry from the
// list. The quit at the end also serves when no window was open.
void close_every_window() {
    for (WebWindow* open : all_web_windows()) destroy_web_window(*open);
    gtk_main_quit();
}

}  // namespace

void close_window_within(Application&, const std::string& label, std::chrono::milliseconds grace) {
    // Holds the id of the running timer; a nonzero value means that an earlier call is still
    // waiting for the page.
    static guint deadline = 0;
    // Asked again while the page holds the close: it ends now.
    if (deadline != 0) {
        // Without the removal the old timer would still fire after its id was forgotten.
        g_source_remove(deadline);
        deadline = 0;
        close_every_window();
        return;
    }
    WebWindow* w = web_window_by_label(label);
    if (w == nullptr) {
        gtk_main_quit();
        return;
    }
    if (!on_delete_event(GTK_WIDGET(w->window), nullptr, w)) {
        // GTK did not call the handler here, so nothing acts on its FALSE and the window is
        // destroyed by hand.
        destroy_web_window(*w);
        return;
    }
    // If the page destroys the last window in time, on_destroy ends the loop before this fires.
    // Otherwise every window is closed, not just the labelled one.
    deadline = g_timeout_add(
        static_cast<guint>(grace.count()),
        [](gpointer) -> gboolean {
            deadline = 0;
            close_every_window();
            return G_SOURCE_REMOVE;
        },
        nullptr);
}

void run_application(Application& app) {
    // Before GTK starts threads of its own: the environment is changed only while nothing reads it.
    prefer_cpu_painting_without_gpu();
    // Unlike gtk_init, this returns on failure, which leaves room for the program's own message.
    if (!gtk_init_check(nullptr, nullptr)) {
        std::fprintf(stderr, "running the application failed: no display could be opened\n");
        std::exit(1);
    }
    set_default_icon();
    // Loaded ahead of the setup hook, so the states are there when it runs. Without a data folder
    // the path stays empty and save_window_states does nothing.
    if (auto data = platform::application_data_folder()) {
        app.window_state.file = *data / platform::kWindowStateFileName;
        app.window_state.states = platform::load_window_states(app.window_state.file);
    }
    // Setup waits for an idle callback so that it runs inside gtk_main, where gtk_main_quit has a
    // loop to end. The high idle priority puts it ahead of redraws.
    g_idle_add_full(
        G_PRIORITY_HIGH_IDLE,
        [](gpointer data) -> gboolean {
            auto* a = static_cast<Application*>(data);
            if (a->hooks.setup) {
                auto result = a->hooks.setup(*a);
                if (!result) {
                    std::fprintf(stderr, "setup failed: %s\n", result.error().c_str());
                    std::exit(1);
                }
            }
            // With no window open, no on_destroy would ever come to end the loop.
            if (web_windows().empty()) gtk_main_quit();
            return G_SOURCE_REMOVE;
        },
        &app, nullptr);
    gtk_main();
    // Writes what a pending timer from schedule_state_save would have written, since it cannot
    // fire once the loop has ended.
    save_window_states(app);
}

}  // namespace kestrow::shell
