/*
 * Declares the command bodies under one common signature, so that they can be called
 * interchangeably. A body takes its inputs by name from the arguments and its long-lived state
 * from the context, and reports both success and failure through the returned JsonReply. Some
 * groups work through shared state in the context: the database bodies through the pool map, the
 * confirmation bodies and the commands taking a token through one confirmation store, and the
 * export bodies through one store of destinations.
 */
#pragma once
// The body of each of the 37 commands, called by the dispatcher after it read the arguments.
// Each group is defined in src/app/bodies_<group>.cpp, next to the module it binds.

#include "app/command_call.h"

namespace kestrow::commands {

// bodies_shell.cpp
JsonReply get_compiled_channel(const CommandContext& context, const CommandArgs& args);

// bodies_database.cpp
JsonReply load_database(const CommandContext& context, const CommandArgs& args);
JsonReply db_select(const CommandContext& context, const CommandArgs& args);
// Resolves to a bare number, the count returned by the operation, where db_select resolves to the
// rows.
JsonReply db_execute(const CommandContext& context, const CommandArgs& args);
JsonReply db_close(const CommandContext& context, const CommandArgs& args);

// bodies_backup.cpp
JsonReply create_backup(const CommandContext& context, const CommandArgs& args);
JsonReply list_backups(const CommandContext& context, const CommandArgs& args);
JsonReply inspect_backup(const CommandContext& context, const CommandArgs& args);
JsonReply verify_restore_source(const CommandContext& context, const CommandArgs& args);
JsonReply check_database_integrity(const CommandContext& context, const CommandArgs& args);
JsonReply cleanup_old_backups(const CommandContext& context, const CommandArgs& args);
JsonReply open_backup_folder(const CommandContext& context, const CommandArgs& args);
// Takes a confirmationToken, as do the next two commands, so a token has to be obtained before any
// of the three is called.
JsonReply restore_backup(const CommandContext& context, const CommandArgs& args);
JsonReply purge_all_backups(const CommandContext& context, const CommandArgs& args);
JsonReply start_fresh(const CommandContext& context, const CommandArgs& args);
JsonReply request_confirmation(const CommandContext& context, const CommandArgs& args);
// Asks the user through the app's dialog hook, whereas request_confirmation issues a token for an
// action without asking.
JsonReply show_confirmation_dialog(const CommandContext& context, const CommandArgs& args);
// Resolves to a text or to null; its outcome is recorded against the same store that the two
// exports below receive.
JsonReply authorize_export_destination(const CommandContext& context, const CommandArgs& args);
JsonReply export_text_file(const CommandContext& context, const CommandArgs& args);
JsonReply export_damaged_file(const CommandContext& context, const CommandArgs& args);
JsonReply write_pending_marker(const CommandContext& context, const CommandArgs& args);
JsonReply get_pending_marker(const CommandContext& context, const CommandArgs& args);
JsonReply delete_pending_marker(const CommandContext& context, const CommandArgs& args);
JsonReply get_restoring_marker(const CommandContext& context, const CommandArgs& args);
JsonReply resume_interrupted_restore(const CommandContext& context, const CommandArgs& args);

// bodies_diagnostics.cpp
JsonReply set_crash_marker(const CommandContext& context, const CommandArgs& args);
JsonReply clear_crash_marker(const CommandContext& context, const CommandArgs& args);
JsonReply get_crash_marker(const CommandContext& context, const CommandArgs& args);
JsonReply read_outbox(const CommandContext& context, const CommandArgs& args);
JsonReply write_outbox(const CommandContext& context, const CommandArgs& args);
JsonReply read_diagnostic_log(const CommandContext& context, const CommandArgs& args);
JsonReply write_diagnostic_log(const CommandContext& context, const CommandArgs& args);
// The finding may be sent as an object or as a two-element array.
JsonReply append_dev_finding(const CommandContext& context, const CommandArgs& args);
JsonReply send_bug_report(const CommandContext& context, const CommandArgs& args);
JsonReply send_analytics_event(const CommandContext& context, const CommandArgs& args);

// bodies_mcp_status.cpp
JsonReply check_ai_access_status(const CommandContext& context, const CommandArgs& args);
JsonReply get_mcp_start_command(const CommandContext& context, const CommandArgs& args);

}  // namespace kestrow::commands
