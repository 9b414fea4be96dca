#pragma once
// The shell's own services, reached with keys "plugin:<service>|<command>" after the capability
// check. What the interface uses is implemented; every other granted command answers
// "<key> is unsupported on this platform". Services that come with other modules (dialogs, the
// updater) register their handlers; a dialog command without one answers "<key> is not available yet".
//
// Calling conventions (arguments are one JSON object):
//   path: resolve_directory {directory, path?} -> text; join {paths}; normalize {path}; resolve {paths};
//         dirname, basename {path, ext?}, extname {path}; is_absolute {path} -> flag.
//         Base directories are named by number (14 = AppData, 13 = AppConfig, 15 = AppLocalData,
//         16 = AppCache, 17 = AppLog) or by those names.
//   fs: see app/file_service.h (the same code serves the headless command runner).
//   event: listen {event, handler}; unlisten {event, eventId}; emit {event, payload?};
//          emit_to {target: label, event, payload?}.
//   window: destroy; internal_toggle_maximize; is_maximized; is_visible; title; scale_factor;
//           inner_size, outer_size -> {width, height}; get_all_windows -> [label] (calling window).
//   opener: open_url {url} (checked against the opener's URL patterns; refusal
//           "Not allowed to open url <url>").
//   os: platform, version, arch.   process: exit {code?}, restart (the installed update's program
//   when there is one).
//   app: name, version, identifier, shell_version, bundle_type, supports_multiple_windows.

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "app/capabilities.h"
#include "app/command_call.h"

namespace kestrow::shell {

struct Application;
struct WebWindow;

struct ServiceCall {
    Application& app;
    WebWindow& window;
    std::string key;  // "plugin:fs|read_file"
    nlohmann::json args;
    Authorisation authorisation;           // the matched grant entries (their scopes)
    std::function<void(JsonReply)> reply;  // exactly once; may be called from any thread
};

using ServiceHandler = std::function<void(ServiceCall&&)>;

// Adds or replaces the handler of one service key (main thread, before or after start).
void register_service_command(const std::string& key, ServiceHandler handler);

void dispatch_service(ServiceCall&& call);

// The error texts of the two placeholder answers.
std::string unsupported_text(const std::string& key);
std::string not_available_text(const std::string& key);

}  // namespace kestrow::shell
