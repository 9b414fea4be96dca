// The AI assistant's settings file, which this program reads and never writes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "mcp_status/settings_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto probe = kestrow::mcp_status::probe_settings_text(text);
    if (probe.entry_found != probe.entry.has_value()) __builtin_trap();
    if (probe.entry) {
        kestrow::mcp_status::ServerEntry entry{*probe.entry};
        (void)entry.command();
        (void)entry.args();
    }
    return 0;
}
