/*
 * Turns the check results into JSON, where "state" names the outcome and only a failed check adds
 * a "detail" sentence.
 */
#include "mcp_status/access_status.h"

namespace kestrow::mcp_status {

nlohmann::ordered_json to_json(const AccessCheck& check) {
    nlohmann::ordered_json out;
    if (std::holds_alternative<Holds>(check)) {
        out["state"] = "holds";
    } else if (const auto* failed = std::get_if<DoesntHold>(&check)) {
        out["state"] = "doesnt-hold";
        out["detail"] = failed->detail;
    } else {
        out["state"] = "not-checked";
    }
    return out;
}

nlohmann::ordered_json to_json(const AiAccessStatus& status) {
    nlohmann::ordered_json checks = nlohmann::ordered_json::array();
    // The array keeps the order of the checks, so a reader can tell them apart by position alone.
    for (const auto& check : status.checks) checks.push_back(to_json(check));
    return {{"checks", std::move(checks)}};
}

}  // namespace kestrow::mcp_status
