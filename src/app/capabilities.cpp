/*
 * Parses the grant document into a CapabilitySet and answers from it whether a window may invoke a
 * key. Parsing stops at the first problem and returns its reason, so a set is either complete or
 * absent. A caller passes the result of authorise to path_globs_for or url_patterns_for together
 * with the same set, because the matched entries name their scopes only by id.
 */
#include "app/capabilities.h"

#include <algorithm>

namespace kestrow {

namespace {

using nlohmann::json;

// Only the windows list is required. An entry with just "windows": ["main"] becomes local, with no
// webviews and no scope; a context other than "local" makes it non-local. Members of the wrong
// type throw, and parse_capability_set catches that.
std::expected<std::vector<GrantEntry>, std::string> parse_entries(const std::string& key, const json& list) {
    if (!list.is_array()) return std::unexpected("grant list of " + key + " is not an array");
    std::vector<GrantEntry> out;
    for (const auto& e : list) {
        if (!e.is_object() || !e.contains("windows") || !e["windows"].is_array()) {
            return std::unexpected("grant entry of " + key + " needs a windows list");
        }
        GrantEntry entry;
        entry.windows = e["windows"].get<std::vector<std::string>>();
        entry.webviews = e.value("webviews", std::vector<std::string>{});
        entry.local = e.value("context", std::string("local")) == "local";
        if (e.contains("scope")) entry.scope = e["scope"].get<std::string>();
        out.push_back(std::move(entry));
    }
    return out;
}

// A missing allow or deny list counts as empty. The values are stored unexamined; the functions
// that collect paths and URLs pick out what they need later.
std::expected<ScopeValues, std::string> parse_scope(const json& s) {
    if (!s.is_object()) return std::unexpected(std::string("scope is not an object"));
    ScopeValues v;
    for (const auto& a : s.value("allow", json::array())) v.allow.push_back(a);
    for (const auto& d : s.value("deny", json::array())) v.deny.push_back(d);
    return v;
}

}  // namespace

std::expected<CapabilitySet, std::string> parse_capability_set(const json& doc) {
    try {
        CapabilitySet set;
        // All four sections must be present, even if empty, since at() throws for a missing one
        // and the handler below turns that into a reason.
        for (const auto& [key, list] : doc.at("allowed").items()) {
            auto entries = parse_entries(key, list);
            if (!entries) return std::unexpected(entries.error());
            set.allowed.emplace(key, std::move(*entries));
        }
        for (const auto& [key, list] : doc.at("denied").items()) {
            auto entries = parse_entries(key, list);
            if (!entries) return std::unexpected(entries.error());
            set.denied.emplace(key, std::move(*entries));
        }
        for (const auto& [id, scope] : doc.at("scopes").items()) {
            auto s = parse_scope(scope);
            if (!s) return std::unexpected(s.error());
            set.scopes.emplace(id, std::move(*s));
        }
        for (const auto& [service, scope] : doc.at("globalScopes").items()) {
            auto s = parse_scope(scope);
            if (!s) return std::unexpected(s.error());
            set.global_scopes.emplace(service, std::move(*s));
        }
        // Runs last because it needs the filled scopes map. It is what lets the collecting
        // functions call scopes.at() without a test. Denied entries are left out because their
        // scopes are not looked up there.
        for (const auto& [key, entries] : set.allowed) {
            for (const auto& e : entries) {
                if (e.scope && !set.scopes.contains(*e.scope)) {
                    return std::unexpected("grant of " + key + " names the unknown scope " + *e.scope);
                }
            }
        }
        return set;
    } catch (const json::exception& e) {
        return std::unexpected(std::string("capability set: ") + e.what());
    }
}

// The star is a wildcard only when it is the whole pattern: "main*" matches neither "main" nor
// "main-2".
bool window_pattern_matches(std::string_view pattern, std::string_view label) {
    return pattern == "*" || pattern == label;
}

std::string not_allowed_text(std::string_view key) {
    return "Command " + std::string(key) + " not allowed by ACL";
}

std::expected<Authorisation, std::string> authorise(const CapabilitySet& set, std::string_view window_label,
                                                    bool local, std::string_view key) {
    auto matches = [&](const GrantEntry& e) {
        bool window = std::any_of(e.windows.begin(), e.windows.end(), [&](const std::string& p) {
            return window_pattern_matches(p, window_label);
        });
        // Both the entry and the page must be local; with local false, no entry matches and the
        // key is refused.
        return window && (e.local == local) && local;
    };
    auto it = set.allowed.find(key);
    if (it == set.allowed.end()) return std::unexpected(not_allowed_text(key));
    Authorisation out;
    for (const auto& e : it->second) {
        if (matches(e)) out.entries.push_back(e);
    }
    if (out.entries.empty()) return std::unexpected(not_allowed_text(key));
    // One matching denied entry overrides every allowed one. If a key is allowed for "*" and
    // denied for "main", the window "main" is refused and "other" passes. Each refusal uses the
    // same text, so it does not reveal which check failed.
    auto denied = set.denied.find(key);
    if (denied != set.denied.end() && std::any_of(denied->second.begin(), denied->second.end(), matches)) {
        return std::unexpected(not_allowed_text(key));
    }
    return out;
}

PathGlobs path_globs_for(const CapabilitySet& set, const Authorisation& authorisation,
                         std::string_view service) {
    PathGlobs out;
    // Values without a path, such as URL values, are skipped; a path that is present must be a
    // string, or get() throws.
    auto add = [&](const ScopeValues& s) {
        for (const auto& v : s.allow)
            if (v.contains("path")) out.allow.push_back(v["path"].get<std::string>());
        for (const auto& v : s.deny)
            if (v.contains("path")) out.deny.push_back(v["path"].get<std::string>());
    };
    for (const auto& e : authorisation.entries) {
        if (e.scope) add(set.scopes.at(*e.scope));
    }
    // Global lists are added after the entries' own. Everything is merged into two flat lists,
    // duplicates included, and weighing deny against allow is left to the caller.
    if (auto g = set.global_scopes.find(service); g != set.global_scopes.end()) add(g->second);
    return out;
}

// Reads only the allow lists of the matched entries; global scopes are not added, unlike in
// path_globs_for.
std::vector<std::string> url_patterns_for(const CapabilitySet& set, const Authorisation& authorisation) {
    std::vector<std::string> out;
    for (const auto& e : authorisation.entries) {
        if (!e.scope) continue;
        for (const auto& v : set.scopes.at(*e.scope).allow)
            if (v.contains("url")) out.push_back(v["url"].get<std::string>());
    }
    return out;
}

}  // namespace kestrow
