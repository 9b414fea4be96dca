#include "app/command_table.h"

#include <algorithm>
#include <array>

#include "app/command_bodies.h"

namespace kestrow {

namespace {

// The rows come from config/commands.json, through cmake/commands.cmake.
#include "app/command_rows.inc"

}  // namespace

std::span<const CommandSpec> command_table() { return kTable; }

const CommandSpec* find_command(std::string_view name) {
    // A name shorter or longer than every name of the table cannot match.
    if (name.size() < kShortestName || name.size() > kLongestName) {
        return nullptr;
    }
    auto it =
        std::find_if(kTable.begin(), kTable.end(), [&](const CommandSpec& c) { return c.name == name; });
    return it == kTable.end() ? nullptr : &*it;
}

}  // namespace kestrow
