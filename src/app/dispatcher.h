#pragma once
// The command dispatcher: the one hook through which the shell hands over every invocation that is
// not addressed to a shell service. Headless: the shell and the command runner both call it.

#include <expected>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/command_call.h"
#include "app/command_table.h"
#include "app/json_reader.h"

namespace kestrow {

struct Invocation {
    std::string command;
    // The argument object (camelCase keys). Anything but an object fails the first JSON argument.
    nlohmann::json args = nlohmann::json::object();
    // Members given twice anywhere in `args` (pointers relative to `args`).
    std::vector<DuplicateMember> duplicates;
    // Members of `args` whose value nested too deep to be read (pointers relative to `args`).
    std::vector<std::string> too_deep;
    // The invocation carried raw bytes instead of a JSON object (no command accepts them).
    bool raw_payload = false;
    CommandContext context;
    // Called exactly once: on the calling thread for sync commands (before invoke_handler returns),
    // on a runtime worker for task commands.
    std::function<void(JsonReply)> reply;
};

// Returns false, without calling `reply`, when the name is not one of the 37 commands.
bool invoke_handler(Invocation invocation);

// Reads the command's arguments in table order; the first failure is the argument error text.
std::expected<CommandArgs, std::string> read_command_args(const CommandSpec& entry, const Invocation& invocation);

}  // namespace kestrow
