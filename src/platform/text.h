#pragma once
// Text rules every module shares. Header-only, so the probe stub can use them without linking the
// host's libraries.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace kestrow::text {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF. NUL is valid.
inline bool is_valid_utf8(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = p + s.size();
    while (p < end) {
        unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int extra = 0;
        std::uint32_t min = 0;
        std::uint32_t cp = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1, min = 0x80, cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2, min = 0x800, cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3, min = 0x10000, cp = c & 0x07;
        } else {
            return false;
        }
        if (end - p <= extra) return false;
        for (int i = 1; i <= extra; ++i) {
            if ((p[i] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        p += extra + 1;
    }
    return true;
}

// The Unicode White_Space property.
inline bool is_unicode_white_space(std::uint32_t cp) {
    return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
           (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F ||
           cp == 0x3000;
}

namespace detail {
inline std::uint32_t decode_at(std::string_view s, std::size_t i, std::size_t& length) {
    auto c = static_cast<unsigned char>(s[i]);
    int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
    std::uint32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; k <= extra; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    length = static_cast<std::size_t>(extra) + 1;
    return cp;
}
}  // namespace detail

// Trims Unicode white space at both ends. The text must be valid UTF-8.
inline std::string_view trim_unicode_white_space(std::string_view s) {
    std::size_t begin = 0;
    while (begin < s.size()) {
        std::size_t length = 0;
        if (!is_unicode_white_space(detail::decode_at(s, begin, length))) break;
        begin += length;
    }
    std::size_t end = s.size();
    while (end > begin) {
        std::size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
        std::size_t length = 0;
        if (!is_unicode_white_space(detail::decode_at(s, start, length))) break;
        end = start;
    }
    return s.substr(begin, end - begin);
}

// How deep JSON from outside may nest. Copying, comparing or writing a value recurses once per
// level, so a deeper one could exhaust the stack.
inline constexpr std::size_t kMaxJsonDepth = 128;

// Whether the arrays and objects of a JSON text nest deeper than `limit`; brackets inside strings
// do not count. The text need not be valid JSON.
inline bool nests_deeper_than(std::string_view s, std::size_t limit) {
    std::size_t depth = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (in_string) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                in_string = false;
            }
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return true;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return false;
}

// One strict JSON document: no comments, no trailing commas, only JSON white space around it, and
// nested at most kMaxJsonDepth levels. nlohmann skips a leading byte-order mark, which is not JSON
// white space, so it is refused here.
inline std::optional<nlohmann::json> parse_strict_json(std::string_view s) {
    if (s.starts_with("\xEF\xBB\xBF")) return std::nullopt;
    if (nests_deeper_than(s, kMaxJsonDepth)) return std::nullopt;
    auto value = nlohmann::json::parse(s, nullptr, false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

}  // namespace kestrow::text
