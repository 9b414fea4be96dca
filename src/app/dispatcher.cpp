/*
 * Finds the invoked command, converts its JSON arguments and runs its body, then passes the result
 * to the reply callback. The command's mode and the caller's SyncBodies choice decide whether this
 * happens before invoke_handler returns or in queued work. A failed argument becomes a rejection
 * through the same callback, and the body does not run.
 */
#include "app/dispatcher.h"

#include <memory>

#include "app/argument_reader.h"
#include "app/task_runtime.h"

namespace kestrow {

namespace {

JsonReply run_body(const CommandSpec& entry, const Invocation& invocation) {
    auto args = read_command_args(entry, invocation);
    if (!args) {
        return reject_text(args.error());
    }
    return entry.body(invocation.context, *args);
}

// The sends wait on the network, up to the sender's time limit.
OrderedLane lane_of(const CommandSpec& entry) {
    return entry.name == "send_bug_report" || entry.name == "send_analytics_event" ? OrderedLane::network
                                                                                   : OrderedLane::files;
}

// Commands that change a database or its pool take turns per connection target, in arrival order,
// so writes the interface issues back to back land as issued; reads run beside them.
const nlohmann::json* target_lane(const CommandSpec& entry, const Invocation& invocation) {
    // The lane is the argument's string value, not its key, so load_database and db_execute queue
    // together when they name the same target text.
    const char* key = entry.name == "db_execute" || entry.name == "db_close" ? "db"
                      : entry.name == "load_database"                        ? "connectionTarget"
                                                                             : nullptr;
    // This runs before the arguments are validated. A malformed target gets no lane, and the plain
    // task then reports the argument error.
    if (key == nullptr || !invocation.args.is_object()) return nullptr;
    auto it = invocation.args.find(key);
    return it != invocation.args.end() && it->is_string() ? &*it : nullptr;
}

}  // namespace

std::expected<CommandArgs, std::string> read_command_args(const CommandSpec& entry,
                                                          const Invocation& invocation) {
    CommandArgs out;
    for (const ArgSpec& arg : entry.args) {
        // The payload checks sit inside the loop, so a command without arguments accepts any
        // payload.
        if (invocation.raw_payload) {
            return std::unexpected(argument_error(entry.name, arg.key,
                                                  "the invocation carried a raw byte payload, but the "
                                                  "command expects a JSON object of arguments"));
        }
        if (!invocation.args.is_object()) {
            return std::unexpected(argument_error(
                entry.name, arg.key,
                "invalid type: " + describe_unexpected(invocation.args) + ", expected a map of arguments"));
        }
        std::string pointer = "/" + escape_pointer_token(arg.key);
        for (std::string_view deep : invocation.too_deep) {
            // The match must end at a token boundary: "/db" covers "/db/x" but not "/dbName". A
            // longer string that starts with the pointer has a character at that index, so the
            // read stays in range.
            if (deep == pointer || (deep.starts_with(pointer) && deep[pointer.size()] == '/')) {
                return std::unexpected(argument_error(entry.name, arg.key, too_deep_reason()));
            }
        }
        auto it = invocation.args.find(arg.key);
        // An absent identifier map is read as null, while any other absent argument is a
        // missing-key error.
        static const nlohmann::json kNull;
        const nlohmann::json* value = &kNull;
        if (it != invocation.args.end()) {
            value = &*it;
        } else if (arg.kind != ArgKind::IdentifierMap) {
            return std::unexpected(missing_key_error(entry.name, arg.key));
        }
        auto read = read_argument(arg.kind, *value, duplicates_below(invocation.duplicates, pointer));
        if (!read) {
            return std::unexpected(argument_error(entry.name, arg.key, read.error()));
        }
        out.values.emplace(std::string(arg.key), std::move(*read));
    }
    return out;
}

bool invoke_handler(Invocation invocation, SyncBodies sync) {
    const CommandSpec* entry = find_command(invocation.command);
    if (entry == nullptr) {
        return false;
    }
    if (entry->mode == RunMode::Immediate ||
        (entry->mode == RunMode::Sync && sync == SyncBodies::on_calling_thread)) {
        JsonReply reply = run_body(*entry, invocation);
        invocation.reply(std::move(reply));
        return true;
    }
    // Queued work can outlive this call, so it shares ownership of the arguments and the reply.
    // The entry pointer needs no owner because it points into the command table.
    auto shared = std::make_shared<Invocation>(std::move(invocation));
    auto work = [entry, shared] {
        JsonReply reply = run_body(*entry, *shared);
        shared->reply(std::move(reply));
    };
    if (entry->mode == RunMode::Sync) {
        spawn_in_order(std::move(work), lane_of(*entry));
    } else if (const nlohmann::json* target = target_lane(*entry, *shared)) {
        // The lane name is borrowed from the invocation's arguments. The local shared pointer
        // keeps that string alive during the call, even though the work is moved away.
        spawn_in_order_of(target->get_ref<const std::string&>(), std::move(work));
    } else {
        spawn_task(std::move(work));
    }
    return true;
}

}  // namespace kestrow
