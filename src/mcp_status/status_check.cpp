/*
 * Runs three dependent checks and files them in fixed slots: settings in 0, start target in 1,
 * server probe in 2. A check that yields nothing to work on ends the run.
 */
#include "mcp_status/status_check.h"

#include "mcp_status/settings_entry.h"
#include "mcp_status/start_target.h"

namespace kestrow::mcp_status {

StatusInputs system_status_inputs() {
    // The order must match the fields of StatusInputs.
    return {settings_candidates(), refused_folders(), platform::root_owned_trust, AI_ACCESS_PROBE_TIMEOUT};
}

AiAccessStatus check_ai_access_status(const StatusInputs& inputs) {
    AiAccessStatus status;
    auto settings = check_settings(inputs.settings_files);
    status.checks[0] = settings.check;
    if (!settings.entry) return status;

    auto command = settings.entry->command();
    auto args = settings.entry->args();
    auto target = check_start_target(command, args, inputs.refused_folders, inputs.verifier);
    status.checks[1] = target.check;
    if (!target.program) return status;

    status.checks[2] = probe_tool_server(*target.program, command, args, inputs.probe_timeout);
    return status;
}

}  // namespace kestrow::mcp_status
