#pragma once
// The application context: the compiled-in configuration, parsed once at start on its own thread.

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/capabilities.h"

namespace kestrow {

inline constexpr std::string_view kCompiledChannel = "beta";

struct SemanticVersion {
    unsigned major = 0, minor = 0, patch = 0;
};

struct WindowConfig {
    std::string label;
    bool create = true;
    std::string url;
    std::string title;
    int width = 800, height = 600;
    int min_width = 0, min_height = 0;
    bool visible = true;
    bool resizable = true;
    bool maximizable = true;
    bool minimizable = true;
    bool closable = true;
    bool decorations = true;
    bool focus = true;
    bool maximized = false;
    bool fullscreen = false;
    bool center = false;
    bool always_on_top = false;
    bool skip_taskbar = false;
    bool zoom_hotkeys = false;
};

struct AppContext {
    std::string product_name;
    std::string version_text;
    SemanticVersion version;
    std::string identifier;
    std::string description;
    std::string package_name;
    std::vector<WindowConfig> windows;
    // The configured policy: directive name and sources, in order.
    std::vector<std::pair<std::string, std::vector<std::string>>> csp;
    std::vector<std::string> asset_scope;  // globs with "$APPDATA"
    std::vector<std::string> updater_endpoints;
    std::string updater_pubkey;
    std::uint64_t updater_max_unpacked_bytes = 0;
    std::vector<std::string> manifest_names;
    std::size_t app_acl_permission_count = 0;
    CapabilitySet capabilities;
};

// Parses the two configuration texts; fails on anything that does not build (a version that does
// not parse, a glob or scope that is malformed, a missing member).
std::expected<AppContext, std::string> build_app_context(std::string_view app_json,
                                                         std::string_view capabilities_json);
// The same, from the compiled-in texts.
std::expected<AppContext, std::string> build_embedded_app_context();

const WindowConfig* find_window_config(const AppContext& context, std::string_view label);

// The policy served with an HTML file: the configured one with `script_hashes` added to
// script-src (each in single quotes) and `extra` sources appended to the named directives.
std::string content_security_policy(const AppContext& context,
                                    std::span<const std::string_view> script_hashes,
                                    const std::vector<std::pair<std::string, std::string>>& extra = {});

// Runs `build` on a new thread with an 8 MiB stack named for the job, and waits for it. The thread
// failing to start is fatal ("unable to create thread with 8MiB stack: <reason>"); `build` failing
// or throwing writes one line to standard error and ends the process with exit code 101.
AppContext build_context_on_large_stack(std::expected<AppContext, std::string> (*build)());

}  // namespace kestrow
