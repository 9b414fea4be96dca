/*
 * Turns the diagnostics errors into JSON and errno values into text. The kind names come from the
 * variant lists in the header, so a new variant needs no edit here.
 */
#include "diagnostics/errors.h"

#include <fmt/format.h>

#include <cstring>

namespace kestrow::diagnostics {

// Relies on each function below declaring its own alias `Kind`.
#define KESTROW_KIND_CASE(name, text) \
    case Kind::name:                  \
        return text;

std::string_view kind_text(BugReportErrorKind kind) {
    using Kind = BugReportErrorKind;
    switch (kind) { KESTROW_BUG_REPORT_ERROR_KINDS(KESTROW_KIND_CASE) }
    // Reached only by a value outside the enumerators, such as one made by a cast.
    return "io";
}

std::string_view kind_text(AnalyticsErrorKind kind) {
    using Kind = AnalyticsErrorKind;
    switch (kind) { KESTROW_ANALYTICS_ERROR_KINDS(KESTROW_KIND_CASE) }
    return "send_failed";
}

#undef KESTROW_KIND_CASE

nlohmann::json to_json(const BugReportError& error) {
    nlohmann::json out = {{"kind", kind_text(error.kind)}, {"reason", error.reason}};
    if (error.kind == BugReportErrorKind::SendFailed) out["permanent"] = error.permanent;
    return out;
}

nlohmann::json to_json(const AnalyticsError& error) {
    nlohmann::json out = {{"kind", kind_text(error.kind)}, {"reason", error.reason}};
    if (error.kind == AnalyticsErrorKind::SendFailed) out["permanent"] = error.permanent;
    return out;
}

// For ENOENT, number 2, an English locale gives "No such file or directory (os error 2)".
std::string os_error_text(int error_number) {
    char buffer[256];
    // The GNU strerror_r returns the message, which may or may not live in the buffer.
    const char* message = strerror_r(error_number, buffer, sizeof buffer);
    return fmt::format("{} (os error {})", message, error_number);
}

}  // namespace kestrow::diagnostics
