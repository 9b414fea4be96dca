#pragma once
// Reads the JSON of an invocation. nlohmann keeps the last of duplicate members silently; records
// must refuse a member given twice, so the reader remembers which objects had one. Messages come
// from page script, so the reader bounds their size and nesting and keeps its memory linear in the
// size of the text.

#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text.h"

namespace kestrow {

// A member that appeared more than once in one object. `object` is the JSON pointer of that object
// ("" for the top level, "/finding", "/filters/0").
struct DuplicateMember {
    std::string object;
    std::string key;
};

using text::kMaxJsonDepth;
inline constexpr std::size_t kMaxMessageBytes = 64 * 1024 * 1024;

struct ReadJson {
    nlohmann::json value;
    std::vector<DuplicateMember> duplicates;
    // Values nested deeper than kMaxJsonDepth are not kept (a null stands in their place). Each
    // entry is the pointer of the two outermost members above such a value ("/args/params"), once.
    std::vector<std::string> too_deep;
};

// The whole text must be one JSON value (white space around it is allowed) of at most
// kMaxMessageBytes.
std::expected<ReadJson, std::string> read_json_tracking_duplicates(std::string_view text);

// The reason given for a member whose value nests too deep.
std::string too_deep_reason();

// One key as a JSON pointer token ("~" and "/" escaped), without the leading "/".
std::string escape_pointer_token(std::string_view key);

// The duplicates below `prefix` (a JSON pointer), re-rooted so that `prefix` becomes "".
std::vector<DuplicateMember> duplicates_below(const std::vector<DuplicateMember>& all,
                                              std::string_view prefix);

// The pointers below `prefix`, re-rooted the same way ("/args/params" below "/args" is "/params").
std::vector<std::string> pointers_below(const std::vector<std::string>& all, std::string_view prefix);

}  // namespace kestrow
