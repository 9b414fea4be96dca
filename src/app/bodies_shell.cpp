#include "app/command_bodies.h"

namespace kestrow::commands {

// Any arguments given are ignored; the channel is fixed at build time.
JsonReply get_compiled_channel(const CommandContext&, const CommandArgs&) { return resolve("beta"); }

}  // namespace kestrow::commands
