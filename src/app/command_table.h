#pragma once
// The 37 commands: name, arguments (key, kind) in reading order, and whether the command runs
// synchronously inside the dispatcher or as a task on the asynchronous runtime.

#include <span>
#include <string_view>

#include "app/command_call.h"

namespace kestrow {

enum class ArgKind {
    Text,
    Flag,
    Count,
    TextList,
    ValueList,
    IdentifierMap,
    DevFinding,
    SendBugReportArgs,
    SendAnalyticsEventArgs,
    ExportDialogFilterList,
};

// Immediate: a sync command whose body touches no file and waits on nothing; it answers on the
// calling thread even where other sync bodies go to a worker, since running it early changes nothing.
enum class RunMode { Sync, Immediate, Task };

struct ArgSpec {
    std::string_view key;
    ArgKind kind;
};

using CommandBody = JsonReply (*)(const CommandContext&, const CommandArgs&);

struct CommandSpec {
    std::string_view name;
    RunMode mode;
    std::span<const ArgSpec> args;
    CommandBody body;
};

// All 37 commands in table order.
std::span<const CommandSpec> command_table();

// Exact, case-sensitive match; nullptr for any other name.
const CommandSpec* find_command(std::string_view name);

}  // namespace kestrow
