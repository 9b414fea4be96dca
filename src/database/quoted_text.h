#pragma once
// The host's quoted form of a text inside a message: between double quotes, with quotes,
// backslashes, control characters, unprintable characters and combining marks escaped.

#include <string>
#include <string_view>

namespace kestrow::database {

std::string quoted_form(std::string_view text);

// Whether the bytes form valid UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

}  // namespace kestrow::database
