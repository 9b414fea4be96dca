#pragma once
// The first check: the assistant's settings files and this program's entry in them.

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mcp_status/access_status.h"

namespace kestrow::mcp_status {

struct SettingsFileProbe {
    bool exists = false;
    bool entry_found = false;
    bool parsed = false;
    std::optional<nlohmann::json> entry;
};

// The value of "mcpServers" -> "kestrow"; any JSON type counts, null included.
struct ServerEntry {
    nlohmann::json value;

    // "command" when it is a text, else the empty text.
    std::string command() const;
    // The texts of "args" in order; other elements are skipped.
    std::vector<std::string> args() const;
};

// The two candidates in order: the desktop app's settings under the config home, then the
// user-profile file under the home folder. An unknown folder leaves a relative path.
std::vector<std::filesystem::path> settings_candidates();

SettingsFileProbe probe_settings_file(const std::filesystem::path& path);
// What the text of a settings file that exists holds.
SettingsFileProbe probe_settings_text(std::string_view text);

struct SettingsCheck {
    AccessCheck check;
    std::optional<ServerEntry> entry;  // set exactly when the check holds
};

// Every candidate is probed; the first one that holds the entry decides.
SettingsCheck check_settings(const std::vector<std::filesystem::path>& candidates);

}  // namespace kestrow::mcp_status
