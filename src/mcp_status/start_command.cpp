/*
 * Builds the quoted command line from three paths, after checking that the runtime and the script
 * are there. An unknown folder and a missing file end the same way, as an empty optional whose
 * item is named in the error.
 */
#include "mcp_status/start_command.h"

#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace kestrow::mcp_status {

namespace fs = std::filesystem;

namespace {

bool present(const fs::path& path) {
    struct stat st;
    // stat follows links, so a link whose target is gone counts as absent.
    return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

std::optional<fs::path> executable_folder() {
    std::error_code ec;
    auto exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty() || !exe.has_parent_path()) return std::nullopt;
    return exe.parent_path();
}

std::string quote_argument(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        // The text a$b comes out as "a\$b", quotes included.
        if (c == '\\' || c == '"' || c == '$' || c == '`') out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

std::expected<std::string, std::string> build_start_command(
    const ProgramFolders& folders, const std::expected<fs::path, std::string>& database) {
    std::optional<fs::path> runtime;
    if (folders.executable && present(*folders.executable / kRuntimeName))
        runtime = *folders.executable / kRuntimeName;
    std::optional<fs::path> script;
    if (folders.resources) {
        fs::path candidate = *folders.resources / kScriptPath;
        if (present(candidate)) script = candidate;
    }

    // Tested ahead of the two files, so a database error is the one reported when several things
    // are wrong.
    if (!database) return std::unexpected("get_mcp_start_command: resolve_db failed: " + database.error());

    if (!runtime || !script) {
        std::string missing;
        if (!runtime) missing = "node-runtime sidecar";
        // With both absent the list reads "node-runtime sidecar, index.js resource".
        if (!script) missing += missing.empty() ? "index.js resource" : ", index.js resource";
        return std::unexpected("get_mcp_start_command: could not resolve: " + missing);
    }
    return quote_argument(runtime->string()) + " " + quote_argument(script->string()) + " " +
           quote_argument(database->string());
}

}  // namespace kestrow::mcp_status
