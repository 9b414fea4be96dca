/*
 * Turns a target string into a relative path, or into a failure text that quotes the refused
 * input. validate_connection_target strips the prefix, cuts the rest at each slash and accepts
 * either one piece or three that begin with "profiles". The pieces the caller chooses go through
 * check_path_segment, so none of them can hold a separator or "..".
 */
#include "database/connection_target.h"

#include <array>
#include <vector>

#include "platform/quoted_text.h"

namespace kestrow::database {

using text::quoted_form;

namespace {

constexpr std::string_view kPrefix = "sqlite:";

// Compares only the part before the first dot, in upper case: "nul.txt" has the stem "NUL" and
// matches, "console" does not.
bool is_device_name(std::string_view segment) {
    static constexpr std::array<std::string_view, 22> kDevices = {
        "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
        "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};
    std::string stem(segment.substr(0, segment.find('.')));
    for (char& c : stem) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    for (auto device : kDevices) {
        if (stem == device) return true;
    }
    return false;
}

}  // namespace

std::expected<void, std::string> check_path_segment(std::string_view segment) {
    // The empty test comes first because back() and front() need a character. The explicit length
    // 4 keeps the NUL in the searched set; without it the view would end before the NUL.
    const bool bad = segment.empty() ||
                     segment.find_first_of(std::string_view("/\\:\0", 4)) != std::string_view::npos ||
                     segment.find("..") != std::string_view::npos || segment.back() == ' ' ||
                     segment.back() == '.' || segment.front() == ' ';
    if (bad) return std::unexpected("invalid path segment: " + quoted_form(segment));
    if (is_device_name(segment))
        return std::unexpected("reserved Windows device name: " + quoted_form(segment));
    return {};
}

std::expected<std::filesystem::path, std::string> validate_connection_target(std::string_view target) {
    if (target.size() < kPrefix.size() || target.substr(0, kPrefix.size()) != kPrefix) {
        return std::unexpected("connection target must start with sqlite: (" + quoted_form(target) + ")");
    }
    std::vector<std::string_view> pieces;
    std::string_view rest = target.substr(kPrefix.size());
    // A slash at the end leaves an empty last piece: "profiles/a/" gives "profiles", "a" and "",
    // and check_path_segment refuses the last one.
    for (;;) {
        const auto slash = rest.find('/');
        pieces.push_back(rest.substr(0, slash));
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    if (pieces.size() == 1) {
        if (auto ok = check_path_segment(pieces[0]); !ok) return std::unexpected(ok.error());
        return std::filesystem::path(pieces[0]);
    }
    if (pieces.size() == 3 && pieces[0] == "profiles") {
        for (std::size_t i = 1; i < 3; ++i) {
            if (auto ok = check_path_segment(pieces[i]); !ok) return std::unexpected(ok.error());
        }
        return std::filesystem::path("profiles") / pieces[1] / pieces[2];
    }
    return std::unexpected(
        "connection target must be a bare filename or exactly profiles/<segment>/<filename> (" +
        quoted_form(target) + ")");
}

}  // namespace kestrow::database
