#include "app/command_bodies.h"

namespace kestrow::commands {

JsonReply set_crash_marker(const CommandContext&, const CommandArgs&) { return reject_text("set_crash_marker is not available yet"); }
JsonReply clear_crash_marker(const CommandContext&, const CommandArgs&) { return reject_text("clear_crash_marker is not available yet"); }
JsonReply get_crash_marker(const CommandContext&, const CommandArgs&) { return reject_text("get_crash_marker is not available yet"); }
JsonReply read_outbox(const CommandContext&, const CommandArgs&) { return reject_text("read_outbox is not available yet"); }
JsonReply write_outbox(const CommandContext&, const CommandArgs&) { return reject_text("write_outbox is not available yet"); }
JsonReply read_diagnostic_log(const CommandContext&, const CommandArgs&) { return reject_text("read_diagnostic_log is not available yet"); }
JsonReply write_diagnostic_log(const CommandContext&, const CommandArgs&) { return reject_text("write_diagnostic_log is not available yet"); }
JsonReply append_dev_finding(const CommandContext&, const CommandArgs&) { return reject_text("append_dev_finding is not available yet"); }
JsonReply send_bug_report(const CommandContext&, const CommandArgs&) { return reject_text("send_bug_report is not available yet"); }
JsonReply send_analytics_event(const CommandContext&, const CommandArgs&) { return reject_text("send_analytics_event is not available yet"); }

}  // namespace kestrow::commands
