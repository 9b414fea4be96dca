#pragma once
// Bug and crash reports: the payload sanitiser that decides what may leave the machine, the
// report's stable event id and the sender.

#include <array>
#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "diagnostics/capture_request.h"
#include "diagnostics/errors.h"

namespace kestrow::diagnostics {

struct BugReport {
    nlohmann::json payload;
    std::string event;
};

// Reads {payload, event} or [payload, event].
std::expected<BugReport, std::string> read_bug_report_args(const nlohmann::json& args);

// Rebuilds the payload from the allow-lists; never fails and never changes `payload`.
nlohmann::json build_bug_report_payload(std::string_view event, const nlohmann::json& payload);

using UuidNamespace = std::array<std::uint8_t, 16>;

// The 16 bytes of the build's namespace text, taken in order.
UuidNamespace bug_report_namespace();

// RFC 4122 name-based UUID, version 5 (SHA-1), in canonical lower-case form.
std::string uuid_v5(const UuidNamespace& name_space, std::string_view name);

// The compact body with every object's members in ascending byte order.
std::expected<std::string, BugReportError> build_bug_report_body(const BugReport& report,
                                                                 std::string_view api_key,
                                                                 const UuidNamespace& name_space);

std::expected<void, BugReportError> send_bug_report_to(const std::string& endpoint, const BugReport& report,
                                                       std::string_view api_key,
                                                       const UuidNamespace& name_space,
                                                       const SendLimits& limits = {});

// The command: the compiled-in key and namespace, to `endpoint` (the compiled-in address unless a
// test names another).
std::expected<void, BugReportError> send_bug_report(const BugReport& report,
                                                    const std::string& endpoint = capture_endpoint());

}  // namespace kestrow::diagnostics
