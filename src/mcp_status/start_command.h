#pragma once
// The command line the user's assistant is told to run: the runtime beside this program, the
// tool server's script among its resources, and the live database.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kestrow::mcp_status {

inline constexpr char kRuntimeName[] = "node-runtime";
inline constexpr char kScriptPath[] = "mcp-server/index.js";

// The folder of /proc/self/exe. On Linux the resource folder is this same folder: the script
// ships as mcp-server/index.js beside the executable.
std::optional<std::filesystem::path> executable_folder();

struct ProgramFolders {
    std::optional<std::filesystem::path> executable;
    std::optional<std::filesystem::path> resources;
};

// One item in double quotes. `\`, `"`, `$` and the backquote get a backslash, so a POSIX shell
// (and any reader of the same rules) keeps every character of the path inside its argument.
std::string quote_argument(std::string_view text);

// `database` is the located database path, or the text form of the location error.
std::expected<std::string, std::string> build_start_command(
    const ProgramFolders& folders, const std::expected<std::filesystem::path, std::string>& database);

}  // namespace kestrow::mcp_status
