/*
 * Finds the user's folders from environment variables and, for downloads, from the user-dirs.dirs
 * file under config_home. Variables are read through env_text, so unset and invalid ones look
 * alike to the lookups, which then fall back to a fixed place or an empty result. Nothing is
 * cached: each call reads its sources again.
 */
#include "platform/user_folders.h"

#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/text.h"

namespace kestrow::platform {

namespace {

// An unset variable or one that is not valid UTF-8 counts as the empty text.
std::string env_text(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || !text::is_valid_utf8(value)) return {};
    return value;
}

// The value of one `XDG_DOWNLOAD_DIR="..."` line: "$HOME/..." or an absolute path.
std::optional<std::filesystem::path> user_dirs_download(const std::filesystem::path& home) {
    auto config = config_home();
    if (config.empty()) return std::nullopt;
    std::ifstream file(config / "user-dirs.dirs");
    std::string line;
    constexpr std::string_view kKey = "XDG_DOWNLOAD_DIR=";
    while (std::getline(file, line)) {
        std::string_view rest(line);
        while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
        if (!rest.starts_with(kKey)) continue;
        rest.remove_prefix(kKey.size());
        if (rest.size() < 2 || rest.front() != '"') continue;
        // The last quote on the line closes the value, so text after it is ignored. Position 0
        // means that only the opening quote is there.
        auto close = rest.rfind('"');
        if (close == 0) continue;
        std::string value;
        for (std::size_t i = 1; i < close; ++i) {
            // A backslash makes the next character literal. One right before the closing quote has
            // nothing to escape and is kept.
            if (rest[i] == '\\' && i + 1 < close) ++i;
            value += rest[i];
        }
        if (value.starts_with("$HOME")) {
            if (home.empty()) return std::nullopt;
            std::string tail = value.substr(5);
            if (tail.empty() || tail == "/") return std::nullopt;  // equal to $HOME: disabled
            // The tail begins with a slash, and joining an absolute path would replace home
            // altogether. relative_path drops it: /home/u and /Files give /home/u/Files.
            return home / std::filesystem::path(tail).relative_path();
        }
        if (value.starts_with("/")) return std::filesystem::path(value);
    }
    return std::nullopt;
}

}  // namespace

std::filesystem::path config_home() {
    std::string xdg = env_text("XDG_CONFIG_HOME");
    if (xdg.starts_with('/')) return xdg;
    std::string home = env_text("HOME");
    if (home.starts_with('/')) return std::filesystem::path(home) / ".config";
    return {};
}

std::filesystem::path home_folder() { return env_text("HOME"); }

std::optional<std::filesystem::path> downloads_folder() {
    auto home = home_folder();
    if (auto configured = user_dirs_download(home)) return configured;
    if (home.empty()) return std::nullopt;
    return home / "Downloads";
}

std::filesystem::path temp_folder() {
    std::string tmp = env_text("TMPDIR");
    if (tmp.starts_with('/')) return tmp;
    return "/tmp";
}

}  // namespace kestrow::platform
