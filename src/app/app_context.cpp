/*
 * Turns two JSON texts into one checked AppContext and answers lookups on it afterwards. Startup
 * control enters at build_context_on_large_stack, which runs the build function it is given on a
 * second thread, joins it, and either returns the finished context or ends the process. The
 * builder reads members in sequence and stops at the first that is missing, mistyped or fails its
 * check, so a caller gets a whole context or a reason. Window lookup and policy text then only
 * read that context.
 */
#include "app/app_context.h"

#include <fmt/format.h>
#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "app/config_data.h"

namespace kestrow {

namespace {

using nlohmann::json;

// Two checks together admit digits and dots alone. The extra %c makes sscanf return 4 when
// something follows the third number, so "1.2.3-beta" fails, and "1.2" returns 2. The scan itself
// would take "+1.2.3", since %u accepts a sign; the character test refuses it.
std::optional<SemanticVersion> parse_version(const std::string& text) {
    SemanticVersion v;
    char tail = 0;
    if (std::sscanf(text.c_str(), "%u.%u.%u%c", &v.major, &v.minor, &v.patch, &tail) != 3)
        return std::nullopt;
    if (text.find_first_not_of("0123456789.") != std::string::npos) return std::nullopt;
    return v;
}

// A scope glob must be absolute under a known folder variable and hold no "..".
bool valid_glob(const std::string& glob) {
    static const char* vars[] = {"$APPDATA", "$APPCONFIG", "$APPLOCALDATA", "$APPCACHE", "$APPLOG"};
    bool known = false;
    for (const char* v : vars) {
        std::string_view name = v;
        // The variable must be followed by a slash or the end of the text, or "$APPDATAX/a" would
        // pass as "$APPDATA".
        if (glob.starts_with(name) && (glob.size() == name.size() || glob[name.size()] == '/')) known = true;
    }
    // Two dots are refused only as a whole path component: "$APPDATA/a..b" passes, while
    // "$APPDATA/../b" and "$APPDATA/b/.." do not.
    return known && glob.find("/../") == std::string::npos && !glob.ends_with("/..") &&
           glob.find("**") == std::string::npos;
}

// Only the label is required. value() falls back to its default when the member is absent; a
// member present with the wrong type, null included, throws, and build_app_context turns that into
// its error text.
WindowConfig parse_window(const json& w) {
    WindowConfig c;
    c.label = w.at("label").get<std::string>();
    c.create = w.value("create", true);
    c.url = w.value("url", std::string("index.html"));
    c.title = w.value("title", std::string());
    c.width = w.value("width", 800);
    c.height = w.value("height", 600);
    c.min_width = w.value("minWidth", 0);
    c.min_height = w.value("minHeight", 0);
    c.visible = w.value("visible", true);
    c.resizable = w.value("resizable", true);
    c.maximizable = w.value("maximizable", true);
    c.minimizable = w.value("minimizable", true);
    c.closable = w.value("closable", true);
    c.decorations = w.value("decorations", true);
    c.focus = w.value("focus", true);
    c.maximized = w.value("maximized", false);
    c.fullscreen = w.value("fullscreen", false);
    c.center = w.value("center", false);
    c.always_on_top = w.value("alwaysOnTop", false);
    c.skip_taskbar = w.value("skipTaskbar", false);
    c.zoom_hotkeys = w.value("zoomHotkeysEnabled", false);
    return c;
}

}  // namespace

std::expected<AppContext, std::string> build_app_context(std::string_view app_text,
                                                         std::string_view capabilities_text) {
    try {
        json app = json::parse(app_text);
        json caps = json::parse(capabilities_text);
        AppContext c;
        c.product_name = app.at("productName").get<std::string>();
        c.version_text = app.at("version").get<std::string>();
        auto version = parse_version(c.version_text);
        if (!version) return std::unexpected("the version \"" + c.version_text + "\" does not parse");
        c.version = *version;
        c.identifier = app.at("identifier").get<std::string>();
        c.description = app.at("description").get<std::string>();
        c.package_name = app.at("packageName").get<std::string>();
        if (app.at("releaseChannel").get<std::string>() != kCompiledChannel) {
            return std::unexpected(
                std::string("the configuration's release channel differs from the compiled one"));
        }
        for (const auto& w : app.at("app").at("windows")) c.windows.push_back(parse_window(w));
        const json& security = app.at("app").at("security");
        // Directives come as [name, sources] pairs because a json object would hand them back
        // sorted by key and lose their order.
        for (const auto& d : security.at("csp")) {
            c.csp.emplace_back(d.at(0).get<std::string>(), d.at(1).get<std::vector<std::string>>());
        }
        c.asset_scope = security.at("assetProtocol").at("scope").get<std::vector<std::string>>();
        for (const auto& g : c.asset_scope) {
            if (!valid_glob(g)) return std::unexpected("the asset scope glob \"" + g + "\" does not compile");
        }
        const json& updater = app.at("plugins").at("updater");
        c.updater_endpoints = updater.at("endpoints").get<std::vector<std::string>>();
        c.updater_pubkey = updater.at("pubkey").get<std::string>();
        c.updater_max_unpacked_bytes = updater.at("maxUnpackedBytes").get<std::uint64_t>();
        for (const auto& [name, manifest] : caps.at("manifests").items()) {
            c.manifest_names.push_back(name);
            // The count stays 0 when no manifest has this name.
            if (name == "__app-acl__") c.app_acl_permission_count = manifest.at("permissions").size();
        }
        auto set = parse_capability_set(caps);
        if (!set) return std::unexpected(set.error());
        for (const auto& [id, scope] : set->scopes) {
            for (const auto* list : {&scope.allow, &scope.deny}) {
                for (const auto& v : *list) {
                    if (v.contains("path") && !valid_glob(v["path"].get<std::string>())) {
                        return std::unexpected("the scope glob " + v["path"].dump() + " does not compile");
                    }
                }
            }
        }
        c.capabilities = std::move(*set);
        return c;
    } catch (const json::exception& e) {
        // Parse errors, missing members and wrong types all derive from json::exception. Other
        // exceptions pass through to the caller.
        return std::unexpected(std::string("configuration: ") + e.what());
    }
}

std::expected<AppContext, std::string> build_embedded_app_context() {
    return build_app_context(config::app_json(), config::capabilities_json());
}

// The pointer aims into context.windows, so it lasts only while that vector lives unchanged. With
// repeated labels the first wins; no match gives nullptr.
const WindowConfig* find_window_config(const AppContext& context, std::string_view label) {
    for (const auto& w : context.windows)
        if (w.label == label) return &w;
    return nullptr;
}

std::string content_security_policy(const AppContext& context,
                                    std::span<const std::string_view> script_hashes,
                                    const std::vector<std::pair<std::string, std::string>>& extra) {
    std::string out;
    // With script-src holding 'self' and one hash "sha256-x", this writes "script-src 'self'
    // 'sha256-x'". An extra source is matched against configured directives only, so it does not
    // create a new one.
    for (const auto& [name, sources] : context.csp) {
        if (!out.empty()) out += "; ";
        out += name;
        for (const auto& s : sources) out += " " + s;
        if (name == "script-src") {
            for (auto h : script_hashes) out += fmt::format(" '{}'", h);
        }
        for (const auto& [directive, source] : extra)
            if (directive == name) out += " " + source;
    }
    return out;
}

namespace {

// Lives on the starting thread's stack and is filled by the new one, so it may be read only after
// the join. An empty result means build threw, and panic then holds the reason.
struct ContextJob {
    std::expected<AppContext, std::string> (*build)();
    std::optional<std::expected<AppContext, std::string>> result;
    std::string panic;
};

void* context_thread(void* arg) {
    auto* job = static_cast<ContextJob*>(arg);
    // An exception leaving a thread's start function would end the process through std::terminate,
    // before the starter could report it.
    try {
        job->result = job->build();
    } catch (const std::exception& e) {
        job->panic = e.what();
    } catch (...) {
        job->panic = "unknown exception";
    }
    return nullptr;
}

}  // namespace

AppContext build_context_on_large_stack(std::expected<AppContext, std::string> (*build)()) {
    ContextJob job{build, std::nullopt, {}};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 8 * 1024 * 1024);
    pthread_t thread;
    int rc = pthread_create(&thread, &attr, context_thread, &job);
    pthread_attr_destroy(&attr);
    // pthread calls return the error number instead of setting errno, hence strerror(rc).
    if (rc != 0) {
        std::fprintf(stderr, "unable to create thread with 8MiB stack: %s\n", std::strerror(rc));
        std::abort();
    }
    // Linux allows 15 characters in a thread name; this one has 14.
    pthread_setname_np(thread, "context-create");
    pthread_join(thread, nullptr);
    if (!job.result || !job.result->has_value()) {
        std::string why = job.result ? job.result->error() : job.panic;
        std::fprintf(stderr, "the generated application context panicked during its creation: %s\n",
                     why.c_str());
        std::fflush(stderr);
        // _Exit runs no atexit handlers or static destructors and need not flush streams, so the
        // flush comes first.
        std::_Exit(101);
    }
    return std::move(**job.result);
}

}  // namespace kestrow
