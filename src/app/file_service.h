#pragma once
// The file service ("plugin:fs|<command>") and the asset scheme's path resolution, without a
// window: the shell calls them after its capability check, and so does the headless command
// runner, so the interface's file scopes are the same in both.
//
// fs calls (every path checked against the globs handed over): exists {path, options?: {baseDir}}
// -> flag; read_file -> array of byte values; read_text_file -> text; write_file {path, data:
// array of byte values, options?}; write_text_file {path, data: text, options?} (both written to
// "<path>.tmp" and renamed over the path); remove {path, options?: {recursive}}; mkdir {path,
// options?: {recursive}}; read_dir -> [{name, isDirectory, isFile, isSymlink}]; stat -> {isFile,
// isDirectory, isSymlink, size, mtime (ms since the epoch)}. Failures of the operating system end
// in "with error: <message> (os error N)", so the interface can tell a full disk from a refusal.

#include <expected>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "app/capabilities.h"
#include "app/command_call.h"
#include "app/path_scope.h"

namespace kestrow {

// The folders the scope variables name, from the known folders of this user.
ScopeFolders scope_folders();

// A base directory by the number or the name the interface uses (14 = AppData, 13 = AppConfig,
// 15 = AppLocalData, 16 = AppCache, 17 = AppLog).
std::optional<std::filesystem::path> base_directory(const nlohmann::json& value);

// Runs one file-service command. `key` is the whole key ("plugin:fs|write_file"), `command` the
// part after "|"; `globs` come from `path_globs_for` of the matched grant entries.
JsonReply run_file_command(std::string_view key, std::string_view command, const nlohmann::json& args,
                           const PathGlobs& globs);

// The file an asset URL's path names: `encoded` is what follows "asset://localhost" (one leading
// "/" optional), percent-encoded once. Refusals are "forbidden path: <path>".
std::expected<std::filesystem::path, std::string> asset_file_path(
    std::string_view encoded, const std::vector<std::string>& asset_scope);

}  // namespace kestrow
