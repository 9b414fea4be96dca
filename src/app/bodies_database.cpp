/*
 * Binds the four database commands to the pool map carried by the context. Loading resolves the
 * data folder first and passes it on with the connection target; select and execute share one way
 * of building an operation call from the arguments. Failures come back as text, and the replies
 * for rows and change counts are assembled directly instead of through resolve.
 */
#include <cstdio>
#include <cstdlib>

#include "app/command_bodies.h"
#include "database/pool_map.h"
#include "platform/known_folders.h"
#include "sql_commands/run_operation.h"

namespace kestrow::commands {
namespace {

DatabasePools& pools_of(const CommandContext& context) {
    // A missing pool map ends the process instead of rejecting the command, so callers can use the
    // returned reference without a test.
    if (context.pools == nullptr) {
        std::fputs("database command called without the pool map\n", stderr);
        std::abort();
    }
    return *context.pools;
}

sql_commands::OperationCall call_of(const CommandArgs& args) {
    return {args.text("db"), args.text("operation"), args.json("params"), args.json("identifiers")};
}

}  // namespace

// The folder lookup is not checked here; its result goes to database::load_database as it is,
// failure included.
JsonReply load_database(const CommandContext& context, const CommandArgs& args) {
    // The configuration folder is the data folder; the shell's handle resolves it when present.
    const auto folder = (context.app != nullptr && context.app->data_folder)
                            ? context.app->data_folder()
                            : platform::application_data_folder();
    auto loaded = database::load_database(pools_of(context), folder, args.text("connectionTarget"));
    if (!loaded) return reject_text(loaded.error());
    return resolve(*loaded);
}

JsonReply db_select(const CommandContext& context, const CommandArgs& args) {
    auto rows = sql_commands::run_select(pools_of(context), call_of(args));
    if (!rows) return reject_text(rows.error());
    return JsonReply{true, std::move(*rows)};
}

JsonReply db_execute(const CommandContext& context, const CommandArgs& args) {
    auto changed = sql_commands::run_execute(pools_of(context), call_of(args));
    if (!changed) return reject_text(changed.error());
    // The reply body is JSON text, and a number's decimal form is already valid JSON: 3 changed
    // rows give the text 3, unquoted.
    return JsonReply{true, std::to_string(*changed)};
}

// Nothing is read back from the close, so the page gets null whichever db it named.
JsonReply db_close(const CommandContext& context, const CommandArgs& args) {
    database::db_close(pools_of(context), args.text("db"));
    return resolve(nullptr);
}

}  // namespace kestrow::commands
