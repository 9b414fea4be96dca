/*
 * Turns the text of a release feed into a checked Release, or into an error text that names the
 * feed's url. parse_manifest bounds size and nesting on the raw text, then parses it, then reads
 * the version, the optional texts and the entry for one platform, stopping at the first failure.
 * The version it hands back has passed parse_version, so callers may parse it again without a
 * failure and compare it with is_newer. The functions share no state.
 */
#include "updater/manifest.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <tuple>

namespace kestrow::updater {

using nlohmann::json;

namespace {

// At most nine digits are taken, so the largest value, 999999999, fits a 32-bit unsigned.
// from_chars skips no spaces and takes no sign for an unsigned type, and the test on end refuses
// trailing characters such as the x in 3x. Leading zeros pass, so 01 reads as 1.
std::optional<unsigned> whole_number(std::string_view part) {
    if (part.empty() || part.size() > 9) return std::nullopt;
    unsigned value = 0;
    auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    if (error != std::errc() || end != part.data() + part.size()) return std::nullopt;
    return value;
}

std::string invalid(std::string_view source_url, std::string_view why) {
    return fmt::format("could not fetch a valid release json from the update server for url ({}): {}",
                       source_url, why);
}

std::optional<std::string> text_field(const json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// nlohmann reports a byte offset; the reader of the error wants a line and a column.
std::string parse_failure(std::string_view text, std::size_t byte, std::string_view source_url,
                          std::string_view what) {
    std::size_t line = 1, column = 1;
    for (std::size_t i = 0; i + 1 < byte && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    // The library's own message repeats the position; keep only its reason.
    std::string_view reason = what;
    if (auto colon = reason.find(": "); colon != std::string_view::npos) reason.remove_prefix(colon + 2);
    return fmt::format("the release json for url ({}) does not parse at line {} column {}: {}", source_url,
                       line, column, reason);
}

// The deepest nesting of arrays and objects, counted outside strings. Only a bound, read before the
// parse: the values are copied recursively later, so depth must be known before any copy is made.
int nesting_depth(std::string_view text) {
    int depth = 0, deepest = 0;
    bool in_string = false, escaped = false;
    for (char c : text) {
        if (in_string) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                in_string = false;
            }
        } else if (c == '"') {
            in_string = true;
        } else if (c == '{' || c == '[') {
            deepest = std::max(deepest, ++depth);
        } else if (c == '}' || c == ']') {
            // A closer without an opener takes the depth below zero; the parser fails at that same
            // closer, so the undercount after it does not matter.
            --depth;
        }
    }
    return deepest;
}

}  // namespace

std::optional<Version> parse_version(std::string_view text) {
    Version v;
    unsigned* parts[] = {&v.major, &v.minor, &v.patch};
    for (int i = 0; i < 3; ++i) {
        auto dot = i < 2 ? text.find('.') : text.size();
        if (dot == std::string_view::npos) return std::nullopt;
        auto number = whole_number(text.substr(0, dot));
        if (!number) return std::nullopt;
        *parts[i] = *number;
        text.remove_prefix(i < 2 ? dot + 1 : dot);
    }
    return v;
}

bool is_newer(const Version& candidate, const Version& running) {
    // Compared from left to right as numbers, so 1.10.0 is newer than 1.9.9; equal versions are
    // not newer.
    return std::tie(candidate.major, candidate.minor, candidate.patch) >
           std::tie(running.major, running.minor, running.patch);
}

std::expected<Release, std::string> parse_manifest(std::string_view text, std::string_view source_url,
                                                   std::string_view platform) {
    if (text.size() > kMaxManifestBytes) {
        return std::unexpected(
            invalid(source_url, fmt::format("the manifest is larger than {} bytes", kMaxManifestBytes)));
    }
    if (nesting_depth(text) > kMaxManifestDepth) {
        return std::unexpected(
            invalid(source_url, fmt::format("the manifest nests deeper than {} levels", kMaxManifestDepth)));
    }
    json manifest;
    try {
        manifest = json::parse(text);
    } catch (const json::parse_error& e) {
        return std::unexpected(parse_failure(text, e.byte, source_url, e.what()));
    } catch (const json::exception& e) {
        return std::unexpected(invalid(source_url, e.what()));
    }
    if (!manifest.is_object()) return std::unexpected(invalid(source_url, "the manifest is not an object"));

    Release release;
    auto version = text_field(manifest, "version");
    if (!version) return std::unexpected(invalid(source_url, "missing field `version`"));
    if (!parse_version(*version)) {
        return std::unexpected(invalid(source_url, fmt::format("`{}` is not a version", *version)));
    }
    release.version = *version;
    for (auto [key, target] :
         {std::pair{"notes", &release.notes}, std::pair{"pub_date", &release.pub_date}}) {
        // contains has to be asked first, because operator[] on this non-const object would insert
        // a null under a missing key. Missing and null both leave the field empty; a number or a
        // list is refused.
        if (manifest.contains(key) && !manifest[key].is_null() && !manifest[key].is_string()) {
            return std::unexpected(invalid(source_url, fmt::format("field `{}` is not text", key)));
        }
        *target = text_field(manifest, key);
    }

    auto platforms = manifest.find("platforms");
    if (platforms == manifest.end() || !platforms->is_object()) {
        return std::unexpected(invalid(source_url, "missing field `platforms`"));
    }
    auto entry = platforms->find(std::string(platform));
    if (entry == platforms->end() || !entry->is_object()) {
        return std::unexpected(
            invalid(source_url, fmt::format("no package for the platform `{}`", platform)));
    }
    auto url = text_field(*entry, "url");
    auto signature = text_field(*entry, "signature");
    if (!url) return std::unexpected(invalid(source_url, "missing field `url`"));
    if (!signature) return std::unexpected(invalid(source_url, "missing field `signature`"));
    release.url = *url;
    release.signature = *signature;
    // platforms and entry point into manifest, so the move waits until url and signature have been
    // copied out.
    release.raw = std::move(manifest);
    return release;
}

}  // namespace kestrow::updater
