#include "app/command_bodies.h"
#include "backup/location.h"
#include "mcp_status/start_command.h"
#include "mcp_status/status_check.h"

namespace kestrow::commands {

namespace {

// The live database as the backup commands find it, or the backup error in its text form.
std::expected<std::filesystem::path, std::string> locate_database(const CommandContext& context,
                                                                  const std::string& db_name) {
    std::vector<std::filesystem::path> folders;
    if (context.app != nullptr && context.app->data_folder) {
        if (auto folder = context.app->data_folder()) folders.push_back(*folder);
    }
    auto location =
        backup::locate_database(backup::candidate_data_dirs(folders), db_name, backup::system_seams());
    if (!location) return std::unexpected(backup::to_text(location.error()));
    return location->path;
}

}  // namespace

JsonReply check_ai_access_status(const CommandContext&, const CommandArgs&) {
    auto status = mcp_status::check_ai_access_status(mcp_status::system_status_inputs());
    return resolve(mcp_status::to_json(status));
}

JsonReply get_mcp_start_command(const CommandContext& context, const CommandArgs& args) {
    // The resource folder on Linux is the executable's own folder.
    auto exe = mcp_status::executable_folder();
    auto command =
        mcp_status::build_start_command({exe, exe}, locate_database(context, args.text("dbFileName")));
    if (!command) return reject_text(command.error());
    return resolve(*command);
}

}  // namespace kestrow::commands
