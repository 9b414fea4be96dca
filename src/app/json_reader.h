#pragma once
// Reads the JSON of an invocation. nlohmann keeps the last of duplicate members silently; records
// must refuse a member given twice, so the reader remembers which objects had one.

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace kestrow {

// A member that appeared more than once in one object. `object` is the JSON pointer of that object
// ("" for the top level, "/finding", "/filters/0").
struct DuplicateMember {
    std::string object;
    std::string key;
};

struct ReadJson {
    nlohmann::json value;
    std::vector<DuplicateMember> duplicates;
};

// The whole text must be one JSON value (white space around it is allowed).
std::expected<ReadJson, std::string> read_json_tracking_duplicates(std::string_view text);

// One key as a JSON pointer token ("~" and "/" escaped), without the leading "/".
std::string escape_pointer_token(std::string_view key);

// The duplicates below `prefix` (a JSON pointer), re-rooted so that `prefix` becomes "".
std::vector<DuplicateMember> duplicates_below(const std::vector<DuplicateMember>& all, std::string_view prefix);

}  // namespace kestrow
