/*
 * Builds and posts event bodies that carry only listed events and listed properties.
 * read_analytics_event_args checks the shape of the arguments, build_analytics_body refuses an
 * unlisted event and filters the properties, and send_analytics_event_to measures the result
 * before posting it. An unlisted event is reported as an error, whereas an unlisted property is
 * dropped silently. Both decisions look the event up in the same table.
 */
#include "diagnostics/analytics.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <vector>

#include "diagnostics/build_settings.h"

namespace kestrow::diagnostics {

namespace {

// The properties are those an event may carry in addition to kAlwaysSent, so an empty list still
// lets the common ones through.
struct AllowedEvent {
    std::string_view name;
    std::vector<std::string_view> properties;
};

// The count must match the rows. One row too many does not compile, but a count that is too high
// adds entries with an empty name, which an empty event name would then match.
const std::array<AllowedEvent, 23> kAllowedEvents = {{
    {"session_started", {}},
    {"session_ended", {"duration_seconds"}},
    {"app_crashed", {}},
    {"task_created", {}},
    {"task_completed", {"source"}},
    {"project_created", {}},
    {"view_opened", {"view"}},
    {"daily_list_populated", {"used_projects", "used_routines", "used_filters"}},
    {"saved_filter_applied", {}},
    {"error_encountered", {"error_type", "feature_context"}},
    {"welcome_back_seen", {"tier"}},
    {"welcome_back_flow_completed", {"tier"}},
    {"routine_cycle_wrapped", {}},
    {"ai_mcp_used", {}},
    {"update_check_started", {}},
    {"update_check_succeeded", {}},
    {"update_check_failed_network", {"error_class"}},
    {"update_check_failed_manifest", {"parse_error_code", "manifest_url_host"}},
    {"update_signature_verification_failed",
     {"error_code", "manifest_url_host", "attempted_version", "current_version"}},
    {"update_downgrade_blocked", {"attempted_version", "current_version"}},
    {"update_install_succeeded", {}},
    {"update_install_failed", {}},
    {"update_post_install_restored_from_checkpoint", {}},
}};

// Tested before everything else, so no event's own list can let one of these through.
constexpr std::array<std::string_view, 12> kNeverSent = {
    "path",      "stack",      "message",     "filename",    "tag_name",     "task_name",
    "ai_prompt", "task_title", "domain_name", "ai_response", "user_content", "project_name"};

// Permitted with each listed event when the caller supplies them; a missing one is not filled in.
constexpr std::array<std::string_view, 8> kAlwaysSent = {"cohort",       "platform",     "$insert_id",
                                                         "os_version",   "app_version",  "device_type",
                                                         "architecture", "build_variant"};

// The match is exact, including case. The pointer leads into the constant table, so it stays valid
// after the call.
const AllowedEvent* find_event(std::string_view name) {
    auto it = std::find_if(kAllowedEvents.begin(), kAllowedEvents.end(),
                           [&](const AllowedEvent& e) { return e.name == name; });
    return it == kAllowedEvents.end() ? nullptr : &*it;
}

template <typename List>
bool contains(const List& list, std::string_view name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

}  // namespace

std::expected<AnalyticsEvent, std::string> read_analytics_event_args(const nlohmann::json& args) {
    const nlohmann::json *event = nullptr, *distinct_id = nullptr, *properties = nullptr;
    // The array form needs exactly three elements, while the object form ignores extra members.
    // The type of the properties is not checked here, since the filter turns anything but an
    // object into an empty object.
    if (args.is_array() && args.size() == 3) {
        event = &args[0], distinct_id = &args[1], properties = &args[2];
    } else if (args.is_object() && args.contains("event") && args.contains("distinctId") &&
               args.contains("properties")) {
        // args is const, and operator[] on a const object requires the key to exist, so the
        // contains tests above must stay in front of it.
        event = &args["event"], distinct_id = &args["distinctId"], properties = &args["properties"];
    } else {
        return std::unexpected(std::string("expected struct SendAnalyticsEventArgs"));
    }
    if (!event->is_string() || !distinct_id->is_string()) {
        return std::unexpected(std::string("expected struct SendAnalyticsEventArgs"));
    }
    return AnalyticsEvent{event->get<std::string>(), distinct_id->get<std::string>(), *properties};
}

bool is_allowed_analytics_event(std::string_view event) { return find_event(event) != nullptr; }

// Names are filtered but values are copied as they are, whatever their type. For "session_ended",
// {"duration_seconds": 60, "platform": "linux", "message": "x", "view": "y"} becomes
// {"duration_seconds": 60, "platform": "linux"}: "message" is never sent, and "view" belongs to
// another event.
nlohmann::json filter_analytics_properties(std::string_view event, const nlohmann::json& properties) {
    nlohmann::json out = nlohmann::json::object();
    const AllowedEvent* allowed = find_event(event);
    if (allowed == nullptr || !properties.is_object()) return out;
    for (const auto& [name, value] : properties.items()) {
        if (contains(kNeverSent, name)) continue;
        if (contains(kAlwaysSent, name) || contains(allowed->properties, name)) out[name] = value;
    }
    return out;
}

std::expected<std::string, AnalyticsError> build_analytics_body(const AnalyticsEvent& event,
                                                                std::string_view api_key) {
    // Without this test an unlisted event would still produce a body, only with empty properties,
    // because the filter itself reports no error.
    if (!is_allowed_analytics_event(event.event)) {
        return std::unexpected(AnalyticsError{AnalyticsErrorKind::InvalidEvent,
                                              fmt::format("unrecognized analytics event {}", event.event)});
    }
    // The four members keep this declared order; the properties object stays sorted.
    nlohmann::ordered_json body;
    body["api_key"] = api_key;
    body["event"] = event.event;
    body["distinct_id"] = event.distinct_id;
    body["properties"] = filter_analytics_properties(event.event, event.properties);
    // dump throws when a string is not valid UTF-8; callers get that as an error value instead of
    // an exception.
    try {
        return body.dump();
    } catch (const nlohmann::json::exception& e) {
        return std::unexpected(AnalyticsError::send_failed({e.what(), true}));
    }
}

std::expected<void, AnalyticsError> send_analytics_event_to(const std::string& endpoint,
                                                            const AnalyticsEvent& event,
                                                            std::string_view api_key,
                                                            const SendLimits& limits) {
    auto body = build_analytics_body(event, api_key);
    if (!body) return std::unexpected(body.error());
    // The serialized size counts, including the envelope and the escapes, and a refused body is
    // never posted.
    if (auto failure = oversized_body(body->size()))
        return std::unexpected(AnalyticsError::send_failed(*failure));
    auto sent = post_capture(endpoint, *body, limits);
    if (!sent) return std::unexpected(AnalyticsError::send_failed(sent.error()));
    return {};
}

std::expected<void, AnalyticsError> send_analytics_event(const AnalyticsEvent& event,
                                                         const std::string& endpoint) {
    return send_analytics_event_to(endpoint, event, build_settings::kAnalyticsProjectKey);
}

}  // namespace kestrow::diagnostics
