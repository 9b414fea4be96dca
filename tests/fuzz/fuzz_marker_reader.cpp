// The text of a marker file beside the live database (or one the page hands to
// write_pending_marker): one string member of a JSON object.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string_view>

#include "backup/markers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    for (std::string_view member : {"safety_backup", "backup_filename"}) {
        auto value = kestrow::backup::read_marker_member(text, member);
        // A member is only ever read from a whole, valid JSON text.
        if (value && !nlohmann::json::accept(text)) __builtin_trap();
    }
    return 0;
}
