#pragma once
// The command dispatcher: the one hook through which the shell hands over every invocation that is
// not addressed to a shell service. Headless: the shell and the command runner both call it.

#include <expected>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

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
    // Called exactly once: for sync commands on the thread their bodies run on (see SyncBodies; an
    // immediate command always on the calling thread), for task commands on a runtime worker.
    std::function<void(JsonReply)> reply;
};

// Where the bodies of synchronous commands run, one at a time in arrival order on each thread.
// Immediate commands answer on the calling thread in either case.
enum class SyncBodies {
    // Before invoke_handler returns (the headless runner and tests).
    on_calling_thread,
    // On the runtime's ordered workers, so the thread that hands them over (the window's) never
    // waits for a copy, a check or a request. The bug-report and analytics sends keep their order on
    // the network worker; all other sync commands keep theirs on the files worker.
    on_ordered_worker,
};

// Returns false, without calling `reply`, when the name is not one of the 37 commands.
bool invoke_handler(Invocation invocation, SyncBodies sync = SyncBodies::on_calling_thread);

// Reads the command's arguments in table order; the first failure is the argument error text.
std::expected<CommandArgs, std::string> read_command_args(const CommandSpec& entry,
                                                          const Invocation& invocation);

}  // namespace kestrow
