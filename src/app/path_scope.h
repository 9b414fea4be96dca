#pragma once
// Scope checks for paths that page script names: the file service's calls and the asset protocol.
//
// A path is joined to its base folder, then normalised: doubled separators and "." elements are
// dropped, and any ".." element refuses the path outright (no legitimate caller needs one). The
// normalised path and the same path with its links resolved must both match an allowed glob and no
// denied glob; only then is it used, in its resolved form. Globs are matched after all of this.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kestrow {

// The folders that scope globs name as "$APPDATA", "$APPCONFIG", "$APPLOCALDATA", "$APPCACHE", "$APPLOG".
struct ScopeFolders {
    std::filesystem::path app_data;
    std::filesystem::path app_config;
    std::filesystem::path app_local_data;
    std::filesystem::path app_cache;
    std::filesystem::path app_log;
};

// "*" matches any run of characters, within one path element when `star_stops_at_slash`;
// everything else is literal.
bool wildcard_matches(std::string_view glob, std::string_view text, bool star_stops_at_slash);

// Scope globs: "*" never crosses "/".
inline bool glob_matches(std::string_view glob, std::string_view path) {
    return wildcard_matches(glob, path, true);
}

// Replaces a leading "$APPDATA" (and the other variables) with its folder. Unknown variables stay,
// so they never match a real path.
std::string expand_scope_variables(std::string_view glob, const ScopeFolders& folders);

// "forbidden path: <path>"
std::string forbidden_path_text(std::string_view path);

// Joins `requested` to `base` (when relative), checks it as described above and returns the path
// to use. `base` must be absolute when `requested` is relative.
std::expected<std::filesystem::path, std::string> check_scoped_path(std::string_view requested,
                                                                    const std::filesystem::path& base,
                                                                    const std::vector<std::string>& allow,
                                                                    const std::vector<std::string>& deny,
                                                                    const ScopeFolders& folders);

// Decodes %XX escapes; fails on a malformed escape or an encoded NUL.
std::expected<std::string, std::string> percent_decode(std::string_view text);

}  // namespace kestrow
