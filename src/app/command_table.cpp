#include "app/command_table.h"

#include <algorithm>
#include <array>

#include "app/command_bodies.h"

namespace kestrow {

namespace {

using K = ArgKind;
constexpr RunMode kSync = RunMode::Sync;
constexpr RunMode kTask = RunMode::Task;
constexpr RunMode kImmediate = RunMode::Immediate;

constexpr ArgSpec kNone[] = {{"", K::Text}};  // never read: spans below take zero elements of it
constexpr ArgSpec kConnectionTarget[] = {{"connectionTarget", K::Text}};
constexpr ArgSpec kDbOperation[] = {
    {"db", K::Text}, {"operation", K::Text}, {"params", K::ValueList}, {"identifiers", K::IdentifierMap}};
constexpr ArgSpec kDb[] = {{"db", K::Text}};
constexpr ArgSpec kFilenameDb[] = {{"filename", K::Text}, {"dbName", K::Text}};
constexpr ArgSpec kDbName[] = {{"dbName", K::Text}};
constexpr ArgSpec kInspect[] = {{"sourcePath", K::Text}, {"dbName", K::Text}, {"allowExternal", K::Flag}};
constexpr ArgSpec kVerify[] = {{"sourcePath", K::Text},
                               {"knownMigrations", K::TextList},
                               {"dbName", K::Text},
                               {"allowExternal", K::Flag}};
constexpr ArgSpec kIntegrity[] = {{"dbName", K::Text}, {"mode", K::Text}};
constexpr ArgSpec kCleanup[] = {{"backupType", K::Text}, {"keepCount", K::Count}, {"dbName", K::Text}};
constexpr ArgSpec kRestore[] = {{"sourcePath", K::Text},
                                {"dbName", K::Text},
                                {"safetyBackup", K::Text},
                                {"allowExternal", K::Flag},
                                {"confirmationToken", K::Text}};
constexpr ArgSpec kDbToken[] = {{"dbName", K::Text}, {"confirmationToken", K::Text}};
constexpr ArgSpec kAction[] = {{"action", K::Text}};
constexpr ArgSpec kDialog[] = {
    {"action", K::Text}, {"title", K::Text}, {"body", K::Text}, {"affirmativeLabel", K::Text}};
constexpr ArgSpec kAuthorize[] = {{"defaultName", K::Text}, {"filters", K::ExportDialogFilterList}};
constexpr ArgSpec kExportText[] = {{"destPath", K::Text}, {"contents", K::Text}};
constexpr ArgSpec kExportDamaged[] = {{"dbName", K::Text}, {"destPath", K::Text}};
constexpr ArgSpec kMarker[] = {{"dbName", K::Text}, {"markerJson", K::Text}};
constexpr ArgSpec kBytes[] = {{"bytes", K::Text}};
constexpr ArgSpec kFinding[] = {{"finding", K::DevFinding}};
constexpr ArgSpec kBugReport[] = {{"args", K::SendBugReportArgs}};
constexpr ArgSpec kAnalytics[] = {{"args", K::SendAnalyticsEventArgs}};
constexpr ArgSpec kDbFileName[] = {{"dbFileName", K::Text}};

template <std::size_t N>
constexpr std::span<const ArgSpec> args(const ArgSpec (&a)[N]) {
    return {a, N};
}
constexpr std::span<const ArgSpec> no_args() { return {kNone, 0}; }

const std::array<CommandSpec, 37> kTable = {{
    {"get_compiled_channel", kImmediate, no_args(), commands::get_compiled_channel},
    {"load_database", kTask, args(kConnectionTarget), commands::load_database},
    {"db_select", kTask, args(kDbOperation), commands::db_select},
    {"db_execute", kTask, args(kDbOperation), commands::db_execute},
    {"db_close", kTask, args(kDb), commands::db_close},
    {"create_backup", kSync, args(kFilenameDb), commands::create_backup},
    {"list_backups", kSync, args(kDbName), commands::list_backups},
    {"inspect_backup", kSync, args(kInspect), commands::inspect_backup},
    {"verify_restore_source", kSync, args(kVerify), commands::verify_restore_source},
    {"check_database_integrity", kSync, args(kIntegrity), commands::check_database_integrity},
    {"cleanup_old_backups", kSync, args(kCleanup), commands::cleanup_old_backups},
    {"open_backup_folder", kSync, args(kDbName), commands::open_backup_folder},
    {"restore_backup", kSync, args(kRestore), commands::restore_backup},
    {"purge_all_backups", kSync, args(kDbToken), commands::purge_all_backups},
    {"start_fresh", kSync, args(kDbToken), commands::start_fresh},
    {"request_confirmation", kSync, args(kAction), commands::request_confirmation},
    {"show_confirmation_dialog", kTask, args(kDialog), commands::show_confirmation_dialog},
    {"authorize_export_destination", kTask, args(kAuthorize), commands::authorize_export_destination},
    {"export_text_file", kSync, args(kExportText), commands::export_text_file},
    {"export_damaged_file", kSync, args(kExportDamaged), commands::export_damaged_file},
    {"write_pending_marker", kSync, args(kMarker), commands::write_pending_marker},
    {"get_pending_marker", kSync, args(kDbName), commands::get_pending_marker},
    {"delete_pending_marker", kSync, args(kDbName), commands::delete_pending_marker},
    {"get_restoring_marker", kSync, args(kDbName), commands::get_restoring_marker},
    {"resume_interrupted_restore", kSync, args(kDbName), commands::resume_interrupted_restore},
    {"set_crash_marker", kSync, no_args(), commands::set_crash_marker},
    {"clear_crash_marker", kSync, no_args(), commands::clear_crash_marker},
    {"get_crash_marker", kSync, no_args(), commands::get_crash_marker},
    {"read_outbox", kSync, no_args(), commands::read_outbox},
    {"write_outbox", kSync, args(kBytes), commands::write_outbox},
    {"read_diagnostic_log", kSync, no_args(), commands::read_diagnostic_log},
    {"write_diagnostic_log", kSync, args(kBytes), commands::write_diagnostic_log},
    {"append_dev_finding", kSync, args(kFinding), commands::append_dev_finding},
    {"send_bug_report", kSync, args(kBugReport), commands::send_bug_report},
    {"send_analytics_event", kSync, args(kAnalytics), commands::send_analytics_event},
    {"check_ai_access_status", kSync, no_args(), commands::check_ai_access_status},
    {"get_mcp_start_command", kSync, args(kDbFileName), commands::get_mcp_start_command},
}};

}  // namespace

std::span<const CommandSpec> command_table() { return kTable; }

const CommandSpec* find_command(std::string_view name) {
    // The shortest and longest names have 8 and 28 characters; anything else cannot match.
    if (name.size() < 8 || name.size() > 28) {
        return nullptr;
    }
    auto it =
        std::find_if(kTable.begin(), kTable.end(), [&](const CommandSpec& c) { return c.name == name; });
    return it == kTable.end() ? nullptr : &*it;
}

}  // namespace kestrow
