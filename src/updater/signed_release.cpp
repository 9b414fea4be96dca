/*
 * Compares two values in a signature's trusted comment with the ones the caller wants, the version
 * first and then the channel, and stops at the first that does not fit. The comment is cut into
 * words at blanks, the values behind a key are gathered, and a key must have exactly one. The
 * reason found is returned behind a common prefix.
 */
#include "updater/signed_release.h"

#include <fmt/format.h>

#include <optional>
#include <vector>

namespace kestrow::updater {

namespace {

// Every value given for `key`, so a comment that names two versions is caught.
std::vector<std::string_view> values_of(std::string_view comment, std::string_view key) {
    std::vector<std::string_view> values;
    while (!comment.empty()) {
        auto blank = comment.find(' ');
        std::string_view word = comment.substr(0, blank);
        // The length test comes first so that the index stays in range. For the key `version`,
        // `version:1.2.0` yields `1.2.0`, `versions:1` is passed over, and a bare `version:`
        // yields an empty value that still counts as one.
        if (word.size() > key.size() && word.starts_with(key) && word[key.size()] == ':') {
            values.push_back(word.substr(key.size() + 1));
        }
        if (blank == std::string_view::npos) break;
        comment.remove_prefix(blank + 1);
    }
    return values;
}

std::optional<std::string> mismatch(std::string_view comment, std::string_view key, std::string_view wanted) {
    auto values = values_of(comment, key);
    if (values.empty()) return fmt::format("the signature names no {}", key);
    if (values.size() > 1) return fmt::format("the signature names more than one {}", key);
    if (values.front() != wanted) {
        return fmt::format("the package is signed as {} `{}`, not `{}`", key, values.front(), wanted);
    }
    return std::nullopt;
}

}  // namespace

std::expected<void, std::string> check_signed_release(std::string_view trusted_comment,
                                                      std::string_view version, std::string_view channel) {
    for (auto [key, wanted] : {std::pair{"version", version}, std::pair{"channel", channel}}) {
        if (auto why = mismatch(trusted_comment, key, wanted)) {
            return std::unexpected("signature verification failed: " + *why);
        }
    }
    return {};
}

}  // namespace kestrow::updater
