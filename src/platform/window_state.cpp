/*
 * Turns window states into JSON and back. load_window_states reads the whole file and hands its
 * text to parse_window_states, which keeps only complete entries. save_window_states writes the
 * given map in full, without merging in what the file held before, so a label missing from the map
 * is gone after a successful save.
 */
#include "platform/window_state.h"

#include <climits>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <system_error>

#include "platform/file_replace.h"

namespace kestrow::platform {

WindowStates load_window_states(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return {};
    std::stringstream text;
    text << in.rdbuf();
    return parse_window_states(text.str());
}

WindowStates parse_window_states(std::string_view text) {
    WindowStates out;
    auto doc = nlohmann::json::parse(text, nullptr, false);
    // With exceptions turned off, a syntax error yields a discarded value. That is not an object
    // either, so broken text and a top-level array both give no states.
    if (!doc.is_object()) return out;
    for (const auto& [label, v] : doc.items()) {
        if (!v.is_object()) continue;
        auto num = [&](const char* k) -> std::optional<std::int32_t> {
            if (!v.contains(k) || !v[k].is_number_integer()) return std::nullopt;
            // An unsigned value above INT64_MAX would wrap into range as a negative number.
            if (v[k].is_number_unsigned() && v[k].get<std::uint64_t>() > INT32_MAX) return std::nullopt;
            auto n = v[k].get<std::int64_t>();
            if (n < INT32_MIN || n > INT32_MAX) return std::nullopt;
            return static_cast<std::int32_t>(n);
        };
        auto x = num("x"), y = num("y"), w = num("width"), h = num("height");
        if (!x || !y || !w || !h) continue;
        // json::value would throw on a maximized that is not a boolean.
        auto maximized = v.find("maximized");
        // A missing maximized counts as false, while one of the wrong type drops the entry.
        if (maximized != v.end() && !maximized->is_boolean()) continue;
        out[label] = {*x, *y, *w, *h, maximized != v.end() && maximized->get<bool>()};
    }
    return out;
}

bool save_window_states(const std::filesystem::path& file, const WindowStates& states) {
    nlohmann::ordered_json doc = nlohmann::ordered_json::object();
    for (const auto& [label, s] : states) {
        doc[label] = {
            {"width", s.width}, {"height", s.height}, {"x", s.x}, {"y", s.y}, {"maximized", s.maximized}};
    }
    std::error_code ec;
    // The error code keeps a failure here from throwing; the result comes from the write alone.
    std::filesystem::create_directories(file.parent_path(), ec);
    return replace_file(file, doc.dump()).has_value();
}

}  // namespace kestrow::platform
