#pragma once
// The remembered window state: size, position and maximized state per window label, in one small
// JSON file written atomically (".window-state.json" in the application data folder).

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace kestrow::platform {

inline constexpr const char* kWindowStateFileName = ".window-state.json";

// Which properties are remembered (bit set): SIZE | POSITION | MAXIMIZED = 7.
enum WindowStateFlags : unsigned { kStateSize = 1, kStatePosition = 2, kStateMaximized = 4 };
inline constexpr unsigned kRememberedState = kStateSize | kStatePosition | kStateMaximized;

struct WindowState {
    std::int32_t x = 0, y = 0, width = 0, height = 0;
    bool maximized = false;
    bool operator==(const WindowState&) const = default;
};

using WindowStates = std::map<std::string, WindowState>;

// A missing or unreadable file is no states; entries that do not parse are skipped.
WindowStates load_window_states(const std::filesystem::path& file);
// The states in the text of such a file, by the same rules.
WindowStates parse_window_states(std::string_view text);

// Replaces the file whole (platform/file_replace.h); the old file survives a failed write.
bool save_window_states(const std::filesystem::path& file, const WindowStates& states);

}  // namespace kestrow::platform
