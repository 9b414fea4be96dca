#pragma once
// The host's quoted form of a text inside a message: between double quotes, with quotes,
// backslashes, control characters, unprintable characters and combining marks escaped.

#include <string>
#include <string_view>

namespace kestrow::text {

std::string quoted_form(std::string_view text);

}  // namespace kestrow::text
