#pragma once
// The release feed's manifest: which version is offered, and where this platform's package and its
// signature are.

#include <cstddef>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace kestrow::updater {

// The platform key this build looks up in a manifest's "platforms".
inline constexpr std::string_view kPlatformKey = "linux-x86_64";

// A manifest names a version and two addresses; these bounds leave room for long release notes
// while keeping any text the feed sends from costing more than a little memory and stack.
inline constexpr std::size_t kMaxManifestBytes = 256 * 1024;
inline constexpr int kMaxManifestDepth = 32;

struct Version {
    unsigned major = 0, minor = 0, patch = 0;
};

// "1.2.3": exactly three whole numbers; nothing before, between or after them.
std::optional<Version> parse_version(std::string_view text);
bool is_newer(const Version& candidate, const Version& running);

struct Release {
    std::string version;
    std::optional<std::string> notes;
    std::optional<std::string> pub_date;
    std::string url;        // this platform's package
    std::string signature;  // the detached signature file's text
    nlohmann::json raw;     // the whole manifest, for the interface's own fields
};

// Reads a manifest fetched from `source_url` (named in the error texts). Text that is not JSON
// gives an error with its line and column; text over the bounds, a missing or mistyped field, a
// version that does not parse or no entry for `platform` gives "could not fetch a valid release
// json ...". Never throws.
std::expected<Release, std::string> parse_manifest(std::string_view text, std::string_view source_url,
                                                   std::string_view platform = kPlatformKey);

}  // namespace kestrow::updater
