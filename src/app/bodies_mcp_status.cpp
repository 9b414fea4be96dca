#include "app/command_bodies.h"

namespace kestrow::commands {

JsonReply check_ai_access_status(const CommandContext&, const CommandArgs&) { return reject_text("check_ai_access_status is not available yet"); }
JsonReply get_mcp_start_command(const CommandContext&, const CommandArgs&) { return reject_text("get_mcp_start_command is not available yet"); }

}  // namespace kestrow::commands
