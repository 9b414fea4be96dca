/*
 * Looks through the candidate settings files for this program's entry and reports the first one
 * found. Each file becomes a probe whose flags are raised step by step, so an early return leaves
 * a record of how far it got. The check then reduces the probes to one result, and the entry it
 * returns supplies the command and arguments.
 */
#include "mcp_status/settings_entry.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "platform/text.h"
#include "platform/user_folders.h"

namespace kestrow::mcp_status {

std::string ServerEntry::command() const {
    if (!value.is_object()) return {};
    auto it = value.find("command");
    return it != value.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::vector<std::string> ServerEntry::args() const {
    std::vector<std::string> out;
    if (!value.is_object()) return out;
    auto it = value.find("args");
    if (it == value.end() || !it->is_array()) return out;
    for (const auto& element : *it) {
        if (element.is_string()) out.push_back(element.get<std::string>());
    }
    return out;
}

std::vector<std::filesystem::path> settings_candidates() {
    return {platform::config_home() / "Claude" / "claude_desktop_config.json",
            platform::home_folder() / ".claude.json"};
}

SettingsFileProbe probe_settings_file(const std::filesystem::path& path) {
    SettingsFileProbe probe;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return probe;
    // Existence is noted before the file is opened, so a file that can't be read counts towards
    // kNotSetUp, not kNoSettingsFile.
    probe.exists = true;

    std::ifstream file(path, std::ios::binary);
    if (!file) return probe;
    std::ostringstream content;
    content << file.rdbuf();
    if (file.bad()) return probe;
    return probe_settings_text(std::move(content).str());
}

SettingsFileProbe probe_settings_text(std::string_view text) {
    SettingsFileProbe probe;
    probe.exists = true;
    if (!text::is_valid_utf8(text)) return probe;

    auto value = text::parse_strict_json(text);
    if (!value) return probe;
    probe.parsed = true;
    if (!value->is_object()) return probe;
    auto servers = value->find("mcpServers");
    if (servers == value->end() || !servers->is_object()) return probe;
    auto entry = servers->find("kestrow");
    if (entry == servers->end()) return probe;
    // A null entry is still found: the optional then holds a JSON null, which is different from
    // being empty.
    probe.entry_found = true;
    probe.entry = *entry;
    return probe;
}

SettingsCheck check_settings(const std::vector<std::filesystem::path>& candidates) {
    std::vector<SettingsFileProbe> probes;
    for (const auto& candidate : candidates) probes.push_back(probe_settings_file(candidate));
    // If the first file lacks the entry and the second has it, the check holds with the second's.
    // The probes belong to this function, so the entry can be moved out.
    for (auto& probe : probes) {
        if (probe.exists && probe.parsed && probe.entry_found) {
            return {Holds{}, ServerEntry{std::move(*probe.entry)}};
        }
    }
    bool any_exists = false;
    for (const auto& probe : probes) any_exists = any_exists || probe.exists;
    return {DoesntHold{any_exists ? kNotSetUp : kNoSettingsFile}, std::nullopt};
}

}  // namespace kestrow::mcp_status
