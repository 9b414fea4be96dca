/*
 * Answers the service calls of a page, each named by a key such as "plugin:fs|read_file".
 * dispatch_service looks for a registered handler first, then splits the key and passes the call
 * to the built-in function for its service. Those functions read their arguments from one JSON
 * object and answer through ok or fail. The handler table and each window's listener sets are
 * shared without a lock, and window commands call GTK directly, so dispatch belongs on the main
 * thread.
 */
#include "shell/services.h"

#include <fmt/format.h>
#include <gio/gio.h>

#include <filesystem>
#include <map>

#include "app/file_service.h"
#include "app/task_runtime.h"
#include "app/url_scope.h"
#include "platform/os_info.h"
#include "platform/process_control.h"
#include "shell/application.h"
#include "shell/web_window.h"

namespace kestrow::shell {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// A function-local static is built on first use, so registration works even from another file's
// static initialiser.
std::map<std::string, ServiceHandler, std::less<>>& handlers() {
    static std::map<std::string, ServiceHandler, std::less<>> table;
    return table;
}

void ok(ServiceCall& c, const json& v) { c.reply(resolve(nlohmann::ordered_json(v))); }
void fail(ServiceCall& c, const std::string& text) { c.reply(reject_text(text)); }

// A value of the wrong JSON type counts as absent. For an optional argument that means it is
// ignored rather than refused.
std::optional<std::string> text_arg(const json& args, const char* key) {
    if (!args.is_object() || !args.contains(key) || !args[key].is_string()) return std::nullopt;
    return args[key].get<std::string>();
}

std::string missing(const ServiceCall& c, const char* key) {
    return fmt::format("invalid args `{}` for command `{}`: expected a string", key, c.key);
}

// Works on the text alone: no file is looked at and no symlink followed, so "/a/link/../b" becomes
// "/a/b". "/a/b/" loses its last slash, "/" keeps it, and an empty result becomes ".".
std::string lexically_normal(const std::string& p) {
    std::string s = fs::path(p).lexically_normal().string();
    if (s.size() > 1 && s.ends_with('/')) s.pop_back();
    return s.empty() ? "." : s;
}

void path_command(ServiceCall& c, std::string_view command) {
    if (command == "resolve_directory") {
        // Handed on as raw JSON because a base directory may be given as a number or a name; a
        // missing one becomes null.
        json dir = c.args.is_object() && c.args.contains("directory") ? c.args["directory"] : json();
        auto base = base_directory(dir);
        if (!base) return fail(c, "unsupported base directory on this platform");
        auto extra = text_arg(c.args, "path");
        return ok(c, extra && !extra->empty() ? lexically_normal((*base / *extra).string()) : base->string());
    }
    if (command == "join" || command == "resolve") {
        if (!c.args.is_object() || !c.args.contains("paths") || !c.args["paths"].is_array())
            return fail(c, "invalid args `paths` for command `" + c.key + "`: expected a sequence");
        // Only the starting point differs between the two commands. Appending an absolute part
        // replaces what was built so far, so resolve of ["/srv", "a", "../b"] drops the current
        // folder, builds "/srv/a/../b" and answers "/srv/b".
        fs::path out = command == "resolve" ? fs::current_path() : fs::path();
        for (const auto& p : c.args["paths"]) {
            if (!p.is_string())
                return fail(c, "invalid args `paths` for command `" + c.key + "`: expected a string");
            out /= p.get<std::string>();
        }
        return ok(c, lexically_normal(out.string()));
    }
    auto path = text_arg(c.args, "path");
    if (!path) return fail(c, missing(c, "path"));
    fs::path p(*path);
    if (command == "normalize") return ok(c, lexically_normal(*path));
    if (command == "is_absolute") return ok(c, p.is_absolute());
    if (command == "dirname") {
        // A bare name such as "a.txt" has no parent and is rejected, while "/" answers "/".
        if (!p.has_parent_path()) return fail(c, "Couldn't get the parent directory");
        return ok(c, p.parent_path().string());
    }
    if (command == "extname") {
        // "a.tar.gz" answers "gz". A name like ".bashrc" counts as having no extension and is
        // rejected.
        if (!p.has_extension()) return fail(c, "Couldn't get the extension of the file");
        return ok(c, p.extension().string().substr(1));
    }
    if (command == "basename") {
        std::string name = p.filename().string();
        if (name.empty()) return fail(c, "Couldn't get the basename");
        auto ext = text_arg(c.args, "ext");
        // `ext` is cut as a plain suffix, dot included only if given: "a.txt" with ".txt" leaves
        // "a", with "txt" it leaves "a.".
        if (ext && name.ends_with(*ext)) name.resize(name.size() - ext->size());
        return ok(c, name);
    }
    fail(c, unsupported_text(c.key));
}

void event_command(ServiceCall& c, std::string_view command) {
    auto event = text_arg(c.args, "event");
    // Getting past this check also proves that args is an object, which the lookups below rely on.
    if (!event) return fail(c, missing(c, "event"));
    if (command == "listen" || command == "unlisten") {
        const char* id_key = command == "listen" ? "handler" : "eventId";
        if (!c.args.contains(id_key) || !c.args[id_key].is_number_unsigned())
            return fail(c, fmt::format("invalid args `{}` for command `{}`: expected u64", id_key, c.key));
        auto id = c.args[id_key].get<std::uint64_t>();
        if (command == "listen") {
            // The page's handler id doubles as the event id: it is returned here and comes back as
            // eventId in unlisten. The set keeps a repeated id once.
            c.window.listeners[*event].insert(id);
            return ok(c, id);
        }
        // Removing an id that is not there is no error.
        c.window.listeners[*event].erase(id);
        return ok(c, nullptr);
    }
    std::string payload = c.args.contains("payload") ? c.args["payload"].dump() : "null";
    if (command == "emit") {
        // The sending window is among the receivers.
        for (WebWindow* w : all_web_windows()) emit_to_page(*w, *event, payload);
        return ok(c, nullptr);
    }
    if (command == "emit_to") {
        // The target may be a plain label or an object with a "label". If no window has that
        // label, nothing is sent and the call still resolves.
        std::string target;
        if (c.args.contains("target") && c.args["target"].is_string())
            target = c.args["target"].get<std::string>();
        if (c.args.contains("target") && c.args["target"].is_object() && c.args["target"].contains("label") &&
            c.args["target"]["label"].is_string()) {
            target = c.args["target"]["label"].get<std::string>();
        }
        if (WebWindow* w = web_window_by_label(target)) emit_to_page(*w, *event, payload);
        return ok(c, nullptr);
    }
    fail(c, unsupported_text(c.key));
}

void window_command(ServiceCall& c, std::string_view command) {
    WebWindow& w = c.window;
    if (command == "destroy") {
        // The reply goes out first, because destroying the window takes away the page that waits
        // for it. `w` must not be used afterwards.
        ok(c, nullptr);
        destroy_web_window(w);
        return;
    }
    if (command == "internal_toggle_maximize") {
        if (gtk_window_is_maximized(w.window)) {
            gtk_window_unmaximize(w.window);
        } else {
            gtk_window_maximize(w.window);
        }
        return ok(c, nullptr);
    }
    if (command == "is_maximized") return ok(c, static_cast<bool>(gtk_window_is_maximized(w.window)));
    if (command == "is_visible")
        return ok(c, static_cast<bool>(gtk_widget_get_visible(GTK_WIDGET(w.window))));
    if (command == "title")
        return ok(c, std::string(gtk_window_get_title(w.window) ? gtk_window_get_title(w.window) : ""));
    if (command == "scale_factor") return ok(c, gtk_widget_get_scale_factor(GTK_WIDGET(w.window)));
    if (command == "get_all_windows") return ok(c, json::array({w.label}));
    if (command == "inner_size" || command == "outer_size") {
        int width = 0, height = 0;
        gtk_window_get_size(w.window, &width, &height);
        // GTK reports logical pixels and the page gets physical ones: 800 by 600 at scale 2 is
        // answered as 1600 by 1200. Without a GdkWindow yet, outer_size answers the same as
        // inner_size.
        int scale = gtk_widget_get_scale_factor(GTK_WIDGET(w.window));
        if (command == "outer_size") {
            if (GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(w.window))) {
                GdkRectangle frame;
                gdk_window_get_frame_extents(gw, &frame);
                width = frame.width;
                height = frame.height;
            }
        }
        return ok(c, json{{"width", width * scale}, {"height", height * scale}});
    }
    fail(c, unsupported_text(c.key));
}

void opener_command(ServiceCall& c, std::string_view command) {
    if (command != "open_url") return fail(c, unsupported_text(c.key));
    auto url = text_arg(c.args, "url");
    if (!url) return fail(c, missing(c, "url"));
    // Must come before the launch, which hands the URL to whatever program the desktop has set for
    // it. The patterns come from the grants matched for this call.
    if (!url_allowed(url_patterns_for(c.app.context.capabilities, c.authorisation), *url)) {
        return fail(c, "Not allowed to open url " + *url);
    }
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(url->c_str(), nullptr, &error)) {
        std::string why = error ? error->message : "unknown error";
        g_clear_error(&error);
        return fail(c, "failed to open url: " + why);
    }
    ok(c, nullptr);
}

void process_command(ServiceCall& c, std::string_view command) {
    if (command == "exit") {
        // A missing or non-integer code leaves 0.
        int code = 0;
        if (c.args.is_object() && c.args.contains("code") && c.args["code"].is_number_integer())
            code = c.args["code"].get<int>();
        // Window states are saved while the windows still exist, then the workers get at most the
        // grace time, and only then does the process end.
        save_window_states(c.app);
        // A worker may wait for this very thread (a dialog's answer): the exit does not wait for ever.
        stop_task_runtime(kExitGrace);
        platform::exit_process(code);
    }
    if (command == "restart") {
        save_window_states(c.app);
        stop_task_runtime(kExitGrace);
        // A hook, when set, chooses the program to start; otherwise it is the one now running.
        fs::path program =
            c.app.program_to_restart ? c.app.program_to_restart(c.app) : platform::running_program();
        // Whatever restart_process returns is sent as a rejection, so coming back from it counts
        // as failure.
        return fail(c, platform::restart_process(program));
    }
    fail(c, unsupported_text(c.key));
}

void os_command(ServiceCall& c, std::string_view command) {
    auto info = platform::os_info();
    if (command == "platform") return ok(c, info.platform);
    if (command == "version") return ok(c, info.version);
    if (command == "arch") return ok(c, info.arch);
    fail(c, unsupported_text(c.key));
}

void app_command(ServiceCall& c, std::string_view command) {
    const AppContext& ctx = c.app.context;
    if (command == "name") return ok(c, ctx.product_name);
    if (command == "version") return ok(c, ctx.version_text);
    if (command == "identifier") return ok(c, ctx.identifier);
    if (command == "shell_version") return ok(c, "kestrow-shell " + ctx.version_text);
    if (command == "bundle_type") return ok(c, "deb");
    if (command == "supports_multiple_windows") return ok(c, false);
    fail(c, unsupported_text(c.key));
}

}  // namespace

std::string unsupported_text(const std::string& key) { return key + " is unsupported on this platform"; }
std::string not_available_text(const std::string& key) { return key + " is not available yet"; }

void register_service_command(const std::string& key, ServiceHandler handler) {
    handlers()[key] = std::move(handler);
}

void dispatch_service(ServiceCall&& call) {
    // A registered handler wins over the built-in answer for the same key, and it takes over the
    // duty to reply.
    if (auto it = handlers().find(call.key); it != handlers().end()) {
        it->second(std::move(call));
        return;
    }
    // `service` and `command` are views into call.key, so the call is passed on by reference and
    // must not be moved from while they are in use.
    std::string_view key = call.key;
    // The prefix is cut by length without being compared, so a key that has no handler must start
    // with "plugin:". "plugin:os|arch" then splits into "os" and "arch".
    key.remove_prefix(std::string_view("plugin:").size());
    auto bar = key.find('|');
    if (bar == std::string_view::npos) return fail(call, fmt::format("command {} not found", call.key));
    std::string_view service = key.substr(0, bar), command = key.substr(bar + 1);
    if (service == "fs") {
        // File commands are limited to the globs of the grants that matched this call.
        PathGlobs globs = path_globs_for(call.app.context.capabilities, call.authorisation, "fs");
        return call.reply(run_file_command(call.key, command, call.args, globs));
    }
    if (service == "path") return path_command(call, command);
    if (service == "event") return event_command(call, command);
    if (service == "window") return window_command(call, command);
    if (service == "opener") return opener_command(call, command);
    if (service == "process") return process_command(call, command);
    if (service == "os") return os_command(call, command);
    if (service == "app") return app_command(call, command);
    if (service == "dialog") return fail(call, not_available_text(call.key));
    fail(call, unsupported_text(call.key));
}

}  // namespace kestrow::shell
