// The update feed's manifest, as the check reads it at every start: whatever the feed sends, the
// reader answers without crashing, and every refusal reads as a malformed manifest to the
// interface. An accepted manifest survives the copies the check's answer makes of it.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string_view>

#include "updater/manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto release = kestrow::updater::parse_manifest(text, "https://feed.test/beta/latest.json");
    if (!release) {
        const std::string& why = release.error();
        bool as_parse_error =
            why.find(" line ") != std::string::npos && why.find(" column ") != std::string::npos;
        if (!as_parse_error && why.find("could not fetch a valid release json") == std::string::npos) {
            __builtin_trap();
        }
        return 0;
    }
    nlohmann::ordered_json answer(release->raw);
    if (answer.dump().empty()) __builtin_trap();
    return 0;
}
