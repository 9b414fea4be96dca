/*
 * Decides whether a requested path may be used by testing it against deny and allow globs twice:
 * first as cleaned-up text, then as the file system resolves it. check_scoped_path drives this:
 * normalise makes the text form, allowed_by expands the folder variable of a glob and matches it,
 * and canonical_or_self follows links between the two passes. No state is kept between calls. The
 * check does no decoding itself, so escaped input has to go through percent_decode first.
 */
#include "app/path_scope.h"

#include <optional>
#include <system_error>

namespace kestrow {

namespace fs = std::filesystem;

bool wildcard_matches(std::string_view glob, std::string_view path, bool star_stops_at_slash) {
    std::size_t g = 0, p = 0, star_g = std::string_view::npos, star_p = 0;
    while (p < path.size()) {
        if (g < glob.size() && glob[g] == '*') {
            star_g = g++;
            star_p = p;
        } else if (g < glob.size() && glob[g] == path[p]) {
            ++g;
            ++p;
        } else if (star_g != std::string_view::npos && !(star_stops_at_slash && path[star_p] == '/')) {
            g = star_g + 1;
            p = ++star_p;
        } else {
            // Either there was no star to fall back on, or it would have to take a "/" that it may
            // not cross.
            return false;
        }
    }
    while (g < glob.size() && glob[g] == '*') ++g;
    return g == glob.size();
}

std::string expand_scope_variables(std::string_view glob, const ScopeFolders& folders) {
    struct Var {
        std::string_view name;
        const fs::path& folder;
    };
    // A variable is the whole first element, so no name can be taken for another one's prefix.
    const Var vars[] = {{"$APPLOCALDATA", folders.app_local_data},
                        {"$APPCONFIG", folders.app_config},
                        {"$APPCACHE", folders.app_cache},
                        {"$APPDATA", folders.app_data},
                        {"$APPLOG", folders.app_log}};
    for (const auto& v : vars) {
        if (glob.starts_with(v.name) && (glob.size() == v.name.size() || glob[v.name.size()] == '/')) {
            // With no folder set the glob keeps its "$", so it cannot match an absolute path.
            if (v.folder.empty()) break;
            return v.folder.string() + std::string(glob.substr(v.name.size()));
        }
    }
    return std::string(glob);
}

std::string forbidden_path_text(std::string_view path) { return "forbidden path: " + std::string(path); }

std::expected<std::string, std::string> percent_decode(std::string_view text) {
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both digits must be present: for "%4" the index plus 2 equals the size, so it is refused
        // before reading past the end.
        if (i + 2 >= text.size()) return std::unexpected(std::string("malformed escape"));
        int hi = hex(text[i + 1]), lo = hex(text[i + 2]);
        if (hi < 0 || lo < 0) return std::unexpected(std::string("malformed escape"));
        char c = static_cast<char>(hi * 16 + lo);
        if (c == '\0') return std::unexpected(std::string("encoded NUL"));
        out += c;
        // Together with the loop's own step this passes the whole escape, so output is not decoded
        // again: "%2541" gives "%41".
        i += 2;
    }
    return out;
}

namespace {

// Lexical form: absolute, no empty or "." elements; nullopt when a ".." element is present.
std::optional<std::string> normalise(std::string_view joined) {
    // Rebuilding from the elements also drops a trailing slash: "/a//./b/" becomes "/a/b", and "/"
    // stays "/".
    std::string out;
    std::size_t i = 0;
    while (i <= joined.size()) {
        std::size_t j = joined.find('/', i);
        if (j == std::string_view::npos) j = joined.size();
        std::string_view element = joined.substr(i, j - i);
        if (element == "..") return std::nullopt;
        if (!element.empty() && element != ".") {
            out += '/';
            out += element;
        }
        i = j + 1;
    }
    return out.empty() ? std::string("/") : out;
}

// Deny globs are tried first, so a denied path stays refused even if an allow glob matches it too.
// An empty allow list refuses everything.
bool allowed_by(const std::string& path, const std::vector<std::string>& allow,
                const std::vector<std::string>& deny, const ScopeFolders& folders) {
    for (const auto& d : deny)
        if (glob_matches(expand_scope_variables(d, folders), path)) return false;
    for (const auto& a : allow)
        if (glob_matches(expand_scope_variables(a, folders), path)) return true;
    return false;
}

// weakly_canonical resolves the part that exists and appends the rest, so a file yet to be created
// can be checked. On an error the path is used as given.
fs::path canonical_or_self(const fs::path& p) {
    std::error_code ec;
    fs::path c = fs::weakly_canonical(p, ec);
    return ec ? p : c;
}

// The initialisers are positional and must follow the member order of ScopeFolders. An empty
// folder stays empty, which keeps its variable unexpanded.
ScopeFolders canonical_folders(const ScopeFolders& f) {
    auto c = [](const fs::path& p) { return p.empty() ? p : canonical_or_self(p); };
    return {c(f.app_data), c(f.app_config), c(f.app_local_data), c(f.app_cache), c(f.app_log)};
}

}  // namespace

std::expected<fs::path, std::string> check_scoped_path(std::string_view requested, const fs::path& base,
                                                       const std::vector<std::string>& allow,
                                                       const std::vector<std::string>& deny,
                                                       const ScopeFolders& folders) {
    std::string joined;
    if (requested.starts_with('/')) {
        joined = std::string(requested);
    } else {
        joined = base.string();
        if (!joined.ends_with('/')) joined += '/';
        joined += requested;
    }
    // A backslash or NUL has no business in a path from the interface (and "..\" must not slip by).
    if (requested.empty() || joined.find('\\') != std::string::npos ||
        joined.find('\0') != std::string::npos || !joined.starts_with('/')) {
        return std::unexpected(forbidden_path_text(joined));
    }
    auto lexical = normalise(joined);
    if (!lexical || !allowed_by(*lexical, allow, deny, folders)) {
        return std::unexpected(forbidden_path_text(joined));
    }
    // Links: the path as the file system resolves it must stay inside the scope too.
    fs::path resolved = canonical_or_self(fs::path(*lexical));
    std::error_code ec;
    // symlink_status looks at the link itself, and through the error code a path that does not
    // exist gives "not a link" rather than an exception.
    if (fs::is_symlink(fs::symlink_status(resolved, ec))) {
        return std::unexpected(forbidden_path_text(joined));  // a dangling link: where it leads is unknown
    }
    // The folders are resolved as well, or a folder reached through a link would fail: if "/d"
    // links to "/e", the resolved "/e/x" matches only a glob expanded with "/e".
    if (!allowed_by(resolved.string(), allow, deny, canonical_folders(folders))) {
        return std::unexpected(forbidden_path_text(joined));
    }
    return resolved;
}

}  // namespace kestrow
