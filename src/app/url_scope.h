#pragma once
// The opener's address check: a strict parse, then scheme and exact host against the allowed
// patterns ("https://kestrow.example/*": that scheme, that host, the default port, any path).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrow {

struct ParsedUrl {
    std::string scheme;  // lower case
    std::string host;    // lower case, ASCII letters, digits, "-" and "." only
    std::string port;    // empty for the scheme's default
    std::string path;    // "/" when absent
    std::string rest;    // query and fragment, with their leading "?" or "#"
};

// Refuses anything a browser and this parser could read differently: white space and control
// characters, backslashes, a user-info part, percent escapes or other characters in the host,
// a trailing dot, non-ASCII hosts, bracketed hosts.
std::optional<ParsedUrl> parse_url_strict(std::string_view url);

bool url_allowed(const std::vector<std::string>& patterns, std::string_view url);

}  // namespace kestrow
