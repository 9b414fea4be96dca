#pragma once
// The command authority: which keys the calling window may invoke, and the scopes handed to the
// file and opener services. Pure data and checks; the shell calls `authorise` for every message.

#include <expected>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrow {

struct GrantEntry {
    std::vector<std::string> windows;   // patterns matched against the calling window's label
    std::vector<std::string> webviews;  // none in this set
    bool local = true;                  // the interface served by the program itself
    std::optional<std::string> scope;
};

struct ScopeValues {
    std::vector<nlohmann::json> allow;  // {"path": glob} or {"url": pattern}
    std::vector<nlohmann::json> deny;
};

struct CapabilitySet {
    std::map<std::string, std::vector<GrantEntry>, std::less<>> allowed;
    std::map<std::string, std::vector<GrantEntry>, std::less<>> denied;
    std::map<std::string, ScopeValues, std::less<>> scopes;
    std::map<std::string, ScopeValues, std::less<>> global_scopes;
};

std::expected<CapabilitySet, std::string> parse_capability_set(const nlohmann::json& document);

struct Authorisation {
    std::vector<GrantEntry> entries;  // the grant entries that matched
};

// `local` is false for a page loaded from anywhere but the program's own scheme.
// Refusal: "Command <key> not allowed by ACL".
std::expected<Authorisation, std::string> authorise(const CapabilitySet& set, std::string_view window_label,
                                                    bool local, std::string_view key);

std::string not_allowed_text(std::string_view key);

// The allow and deny globs for a file-service call: the matched entries' scopes plus the global
// "fs" lists. Globs still hold their "$APPDATA"-style variables.
struct PathGlobs {
    std::vector<std::string> allow;
    std::vector<std::string> deny;
};
PathGlobs path_globs_for(const CapabilitySet& set, const Authorisation& authorisation,
                         std::string_view service);

// The allowed URL patterns of the matched entries (opener).
std::vector<std::string> url_patterns_for(const CapabilitySet& set, const Authorisation& authorisation);

// Window patterns: "*" matches any label, anything else the exact label.
bool window_pattern_matches(std::string_view pattern, std::string_view label);

}  // namespace kestrow
