#pragma once
// The user's folders that the AI-access check reads or refuses. An empty path means the folder is unknown.

#include <filesystem>
#include <optional>

namespace kestrow::platform {

// $XDG_CONFIG_HOME when absolute, else $HOME/.config; empty when neither is known.
std::filesystem::path config_home();

// $HOME as it is set; empty when it is unset or not valid UTF-8.
std::filesystem::path home_folder();

// XDG_DOWNLOAD_DIR from user-dirs.dirs, else ~/Downloads; nothing when no home is known.
std::optional<std::filesystem::path> downloads_folder();

// $TMPDIR when absolute, else /tmp.
std::filesystem::path temp_folder();

}  // namespace kestrow::platform
