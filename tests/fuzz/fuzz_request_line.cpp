// A request line of the command runner, or a bridge message: the reader, then every command's
// argument conversion over what it read. No body runs.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/command_call.h"
#include "app/command_table.h"
#include "app/dispatcher.h"
#include "app/json_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto read = kestrow::read_json_tracking_duplicates(text);
    if (!read || !read->value.is_object()) return 0;
    const nlohmann::json& request = read->value;
    // The runner echoes the id; what it writes must read back as JSON.
    if (request.contains("id") && !nlohmann::json::accept(kestrow::dump_json(request["id"])))
        __builtin_trap();

    kestrow::Invocation invocation;
    invocation.args = request.contains("args") ? request["args"] : nlohmann::json::object();
    invocation.duplicates = kestrow::duplicates_below(read->duplicates, "/args");
    invocation.too_deep = kestrow::pointers_below(read->too_deep, "/args");
    for (const kestrow::CommandSpec& entry : kestrow::command_table()) {
        invocation.command = std::string(entry.name);
        auto args = kestrow::read_command_args(entry, invocation);
        if (!args) continue;
        // Every argument the body may read is there.
        for (const kestrow::ArgSpec& arg : entry.args) {
            if (!args->values.contains(arg.key)) __builtin_trap();
        }
    }
    return 0;
}
