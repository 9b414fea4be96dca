#include "app/command_bodies.h"

namespace kestrow::commands {

JsonReply create_backup(const CommandContext&, const CommandArgs&) { return reject_text("create_backup is not available yet"); }
JsonReply list_backups(const CommandContext&, const CommandArgs&) { return reject_text("list_backups is not available yet"); }
JsonReply inspect_backup(const CommandContext&, const CommandArgs&) { return reject_text("inspect_backup is not available yet"); }
JsonReply verify_restore_source(const CommandContext&, const CommandArgs&) { return reject_text("verify_restore_source is not available yet"); }
JsonReply check_database_integrity(const CommandContext&, const CommandArgs&) { return reject_text("check_database_integrity is not available yet"); }
JsonReply cleanup_old_backups(const CommandContext&, const CommandArgs&) { return reject_text("cleanup_old_backups is not available yet"); }
JsonReply open_backup_folder(const CommandContext&, const CommandArgs&) { return reject_text("open_backup_folder is not available yet"); }
JsonReply restore_backup(const CommandContext&, const CommandArgs&) { return reject_text("restore_backup is not available yet"); }
JsonReply purge_all_backups(const CommandContext&, const CommandArgs&) { return reject_text("purge_all_backups is not available yet"); }
JsonReply start_fresh(const CommandContext&, const CommandArgs&) { return reject_text("start_fresh is not available yet"); }
JsonReply request_confirmation(const CommandContext&, const CommandArgs&) { return reject_text("request_confirmation is not available yet"); }
JsonReply show_confirmation_dialog(const CommandContext&, const CommandArgs&) { return reject_text("show_confirmation_dialog is not available yet"); }
JsonReply authorize_export_destination(const CommandContext&, const CommandArgs&) { return reject_text("authorize_export_destination is not available yet"); }
JsonReply export_text_file(const CommandContext&, const CommandArgs&) { return reject_text("export_text_file is not available yet"); }
JsonReply export_damaged_file(const CommandContext&, const CommandArgs&) { return reject_text("export_damaged_file is not available yet"); }
JsonReply write_pending_marker(const CommandContext&, const CommandArgs&) { return reject_text("write_pending_marker is not available yet"); }
JsonReply get_pending_marker(const CommandContext&, const CommandArgs&) { return reject_text("get_pending_marker is not available yet"); }
JsonReply delete_pending_marker(const CommandContext&, const CommandArgs&) { return reject_text("delete_pending_marker is not available yet"); }
JsonReply get_restoring_marker(const CommandContext&, const CommandArgs&) { return reject_text("get_restoring_marker is not available yet"); }
JsonReply resume_interrupted_restore(const CommandContext&, const CommandArgs&) { return reject_text("resume_interrupted_restore is not available yet"); }

}  // namespace kestrow::commands
