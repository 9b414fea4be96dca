#include "app/command_bodies.h"

namespace kestrow::commands {

JsonReply load_database(const CommandContext&, const CommandArgs&) { return reject_text("load_database is not available yet"); }
JsonReply db_select(const CommandContext&, const CommandArgs&) { return reject_text("db_select is not available yet"); }
JsonReply db_execute(const CommandContext&, const CommandArgs&) { return reject_text("db_execute is not available yet"); }
JsonReply db_close(const CommandContext&, const CommandArgs&) { return reject_text("db_close is not available yet"); }

}  // namespace kestrow::commands
