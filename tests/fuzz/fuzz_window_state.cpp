// The window-state file, which anything running as the user can rewrite.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/window_state.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const auto& [label, state] : kestrow::platform::parse_window_states(text)) {
        (void)label;
        (void)state;
    }
    return 0;
}
