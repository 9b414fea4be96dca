#pragma once
// Converts one JSON argument to its declared kind. The reasons are worded like the JSON reader of
// the original shell ("invalid type: floating point `2.5`, expected u64").

#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/command_call.h"
#include "app/command_table.h"
#include "app/json_reader.h"

namespace kestrow {

// `duplicates` are those of the argument's own value, re-rooted at it ("" is the value itself).
// Records come back in their object form with only their declared members, whichever form was sent.
std::expected<ArgValue, std::string> read_argument(ArgKind kind, const nlohmann::json& value,
                                                   const std::vector<DuplicateMember>& duplicates);

// How a JSON value is named in a reason: "integer `5`", "string \"x\"", "null", "map".
std::string describe_unexpected(const nlohmann::json& value);

// "invalid args `key` for command `command`: reason"
std::string argument_error(std::string_view command, std::string_view key, std::string_view reason);
std::string missing_key_error(std::string_view command, std::string_view key);

}  // namespace kestrow
