/*
 * Builds the quoted form in one pass: decode_utf8 splits the text into characters, a switch gives
 * the short escapes, and needs_escape looks up the rest in a range table to choose between a
 * hexadecimal escape and the original bytes.
 */
#include "platform/quoted_text.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdint>

#include "platform/text.h"

namespace kestrow::text {
namespace {

struct Range {
    char32_t first;
    char32_t last;
};

// The search in needs_escape relies on these ranges being in ascending order without overlap; both
// ends are included.
constexpr Range kEscapedRanges[] = {
#include "platform/quoted_text_ranges.inc"
};

// Finds the first range that starts above cp, so only the one before it can hold cp. With ranges
// 10-20 and 30-40, 25 stops at 30, steps back to 10-20 and fails the check against 20.
bool needs_escape(char32_t cp) {
    auto it = std::upper_bound(std::begin(kEscapedRanges), std::end(kEscapedRanges), cp,
                               [](char32_t value, const Range& r) { return value < r.first; });
    if (it == std::begin(kEscapedRanges)) return false;
    --it;
    return cp <= it->last;
}

}  // namespace

std::string quoted_form(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out.push_back('"');
    std::size_t i = 0;
    while (i < text.size()) {
        char32_t cp = 0;
        const std::size_t len = decode_utf8(text, i, cp);
        if (len == 0) {
            // Bytes that are not UTF-8 (possible only in file paths) are shown one by one.
            out += fmt::format("\\x{:02X}", static_cast<unsigned char>(text[i]));
            ++i;
            continue;
        }
        switch (cp) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\n':
                out += "\\n";
                break;
            case 0:
                out += "\\0";
                break;
            default:
                if (needs_escape(cp)) {
                    out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(cp));
                } else {
                    out.append(text.substr(i, len));
                }
        }
        i += len;
    }
    out.push_back('"');
    return out;
}

}  // namespace kestrow::text
