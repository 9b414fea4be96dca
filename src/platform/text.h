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
// The length of the sequence at s[i], with its code point in `cp`; 0 where the bytes there are not
// valid UTF-8.
inline std::size_t decode_utf8(std::string_view s, std::size_t i, char32_t& cp) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
        cp = c;
        return 1;
    }
    std::size_t length = 0;
    char32_t min = 0;
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2, min = 0x80, cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3, min = 0x800, cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4, min = 0x10000, cp = c & 0x07;
    } else {
        return 0;
    }
    if (s.size() - i < length) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return length;
}

inline bool is_valid_utf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        char32_t cp = 0;
        const std::size_t length = decode_utf8(s, i, cp);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

// The Unicode White_Space property.
inline bool is_unicode_white_space(std::uint32_t cp) {
    return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
           (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F ||
           cp == 0x3000;
}

// Trims Unicode white space at both ends; stops at the first byte that is not valid UTF-8.
inline std::string_view trim_unicode_white_space(std::string_view s) {
    std::size_t begin = 0;
    while (begin < s.size()) {
        char32_t cp = 0;
        const std::size_t length = decode_utf8(s, begin, cp);
        if (length == 0 || !is_unicode_white_space(cp)) break;
        begin += length;
    }
    std::size_t end = s.size();
    while (end > begin) {
        std::size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
        char32_t cp = 0;
        if (decode_utf8(s, start, cp) != end - start || !is_unicode_white_space(cp)) break;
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
