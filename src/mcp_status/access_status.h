#pragma once
// The AI-access status: three checks in a fixed order, each holding, not holding (with one
// sentence for the user) or not run because an earlier check failed.

#include <array>
#include <nlohmann/json.hpp>
#include <string>
#include <variant>

namespace kestrow::mcp_status {

struct Holds {};
struct DoesntHold {
    std::string detail;
};
struct NotRun {};

using AccessCheck = std::variant<Holds, DoesntHold, NotRun>;

struct AiAccessStatus {
    // settings entry, start target, handshake
    std::array<AccessCheck, 3> checks{NotRun{}, NotRun{}, NotRun{}};
};

nlohmann::ordered_json to_json(const AccessCheck& check);
nlohmann::ordered_json to_json(const AiAccessStatus& status);

inline constexpr char kNoSettingsFile[] = "We didn't find a settings file where we looked for one.";
inline constexpr char kNotSetUp[] = "We found a settings file, and Kestrow isn't set up in it.";
inline constexpr char kMissingCommand[] =
    "Part of what your AI app needs in order to start Kestrow isn't there: command.";
inline constexpr char kMissingArgument[] =
    "Part of what your AI app needs in order to start Kestrow isn't there: what your AI app is told to "
    "start.";
inline constexpr char kRefusedPlace[] =
    "Part of what your AI app needs in order to start Kestrow is somewhere Kestrow won't start things from "
    "\u2014 your Downloads folder, or a folder used for temporary files.";
inline constexpr char kNotTrusted[] =
    "We couldn't confirm that what your AI app needs in order to start Kestrow can be trusted to run.";
inline constexpr char kNoAnswer[] = "Kestrow's AI access didn't answer when we tried it.";

}  // namespace kestrow::mcp_status
