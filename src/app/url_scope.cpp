/*
 * Decides whether an address may be opened by parsing it and the allowed patterns with the same
 * strict parser and comparing the parts. Since both sides go through parse_url_strict, letter case
 * in scheme and host, leading zeros in a port and a spelled-out default port make no difference.
 * The path is compared as written, without decoding.
 */
#include "app/url_scope.h"

#include <algorithm>
#include <cctype>

#include "app/path_scope.h"

namespace kestrow {

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// For other schemes the result is empty, which no port number equals, so an explicit port is kept.
std::string default_port(std::string_view scheme) {
    if (scheme == "https") return "443";
    if (scheme == "http") return "80";
    return "";
}

}  // namespace

std::optional<ParsedUrl> parse_url_strict(std::string_view url) {
    // Runs before any splitting, so the steps below deal with printable ASCII alone.
    for (unsigned char c : url) {
        if (c <= 0x20 || c == 0x7f || c == '\\' || c >= 0x80) return std::nullopt;
    }
    auto colon = url.find("://");
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    std::string_view scheme = url.substr(0, colon);
    if (!std::isalpha(static_cast<unsigned char>(scheme[0]))) return std::nullopt;
    for (unsigned char c : scheme)
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
    std::string_view after = url.substr(colon + 3);
    auto end = after.find_first_of("/?#");
    std::string_view authority = after.substr(0, end);
    std::string_view tail = end == std::string_view::npos ? std::string_view{} : after.substr(end);
    if (authority.empty() || authority.find('@') != std::string_view::npos) return std::nullopt;
    ParsedUrl out;
    out.scheme = lower(scheme);
    std::string_view host = authority;
    if (auto p = authority.rfind(':'); p != std::string_view::npos) {
        host = authority.substr(0, p);
        std::string_view port = authority.substr(p + 1);
        // At most five digits keeps stoul within range. "0443" becomes "443", which for https is
        // dropped as the default.
        if (port.empty() || port.size() > 5 || !std::all_of(port.begin(), port.end(), ::isdigit))
            return std::nullopt;
        std::string normalised = std::to_string(std::stoul(std::string(port)));
        if (normalised != default_port(out.scheme)) out.port = normalised;
    }
    if (host.empty() || host.front() == '.' || host.back() == '.' || host.front() == '-') return std::nullopt;
    for (unsigned char c : host)
        if (!std::isalnum(c) && c != '-' && c != '.') return std::nullopt;
    if (host.find("..") != std::string_view::npos) return std::nullopt;
    out.host = lower(host);
    auto rest_at = tail.find_first_of("?#");
    std::string_view path = tail.substr(0, rest_at);
    out.path.assign(path.empty() ? std::string_view("/") : path);
    if (rest_at != std::string_view::npos) out.rest = std::string(tail.substr(rest_at));
    return out;
}

bool url_allowed(const std::vector<std::string>& patterns, std::string_view url) {
    auto target = parse_url_strict(url);
    if (!target) return false;
    for (const auto& pattern : patterns) {
        auto p = parse_url_strict(pattern);
        // A pattern that fails the parse is skipped, and that includes one with "*" in its host.
        // The query and fragment play no part in the match.
        if (!p) continue;
        // "*" in a pattern's path stands for any path below it, "/" included.
        if (p->scheme == target->scheme && p->host == target->host && p->port == target->port &&
            wildcard_matches(p->path, target->path, false)) {
            return true;
        }
    }
    return false;
}

}  // namespace kestrow
