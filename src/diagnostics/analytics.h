#pragma once
// The analytics event sender: the native allow-list of events and their properties, and the capture body.

#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "diagnostics/capture_request.h"
#include "diagnostics/errors.h"

namespace kestrow::diagnostics {

struct AnalyticsEvent {
    std::string event;
    std::string distinct_id;
    nlohmann::json properties;
};

// Reads {event, distinctId, properties} or the same three values as an array.
std::expected<AnalyticsEvent, std::string> read_analytics_event_args(const nlohmann::json& args);

bool is_allowed_analytics_event(std::string_view event);

// The properties that may leave the machine with `event`; an object in ascending key order.
nlohmann::json filter_analytics_properties(std::string_view event, const nlohmann::json& properties);

// The compact capture body: api_key, event, distinct_id, properties, in that order.
std::expected<std::string, AnalyticsError> build_analytics_body(const AnalyticsEvent& event,
                                                                std::string_view api_key);

// Checks, filters, measures and posts one event to `endpoint`.
std::expected<void, AnalyticsError> send_analytics_event_to(const std::string& endpoint,
                                                            const AnalyticsEvent& event,
                                                            std::string_view api_key,
                                                            const SendLimits& limits = {});

// The command: the compiled-in endpoint and key.
// The command: the compiled-in key, to `endpoint` (the compiled-in address unless a test names another).
std::expected<void, AnalyticsError> send_analytics_event(const AnalyticsEvent& event,
                                                         const std::string& endpoint = capture_endpoint());

}  // namespace kestrow::diagnostics
