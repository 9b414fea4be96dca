#pragma once
// The two error families of the diagnostics commands. Each list names a variant once and
// generates its kind text, so a variant cannot exist without its JSON name.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace kestrow::diagnostics {

#define KESTROW_BUG_REPORT_ERROR_KINDS(X)  \
    X(SendFailed, "send_failed")           \
    X(Io, "io")                            \
    X(InvalidFilename, "invalid_filename") \
    X(InvalidEvent, "invalid_event")

#define KESTROW_ANALYTICS_ERROR_KINDS(X) \
    X(InvalidEvent, "invalid_event")     \
    X(SendFailed, "send_failed")

#define KESTROW_ENUM_VARIANT(name, text) name,

enum class BugReportErrorKind { KESTROW_BUG_REPORT_ERROR_KINDS(KESTROW_ENUM_VARIANT) };
enum class AnalyticsErrorKind { KESTROW_ANALYTICS_ERROR_KINDS(KESTROW_ENUM_VARIANT) };

#undef KESTROW_ENUM_VARIANT

std::string_view kind_text(BugReportErrorKind kind);
std::string_view kind_text(AnalyticsErrorKind kind);

// A failed send: whether sending the same body again can never succeed.
struct SendFailure {
    std::string reason;
    bool permanent = false;
};

// `permanent` is meaningful for SendFailed only.
struct BugReportError {
    BugReportErrorKind kind;
    std::string reason;
    bool permanent = false;

    static BugReportError io(std::string reason) { return {BugReportErrorKind::Io, std::move(reason)}; }
    static BugReportError send_failed(SendFailure f) {
        return {BugReportErrorKind::SendFailed, std::move(f.reason), f.permanent};
    }
};

struct AnalyticsError {
    AnalyticsErrorKind kind;
    std::string reason;
    bool permanent = false;

    static AnalyticsError send_failed(SendFailure f) {
        return {AnalyticsErrorKind::SendFailed, std::move(f.reason), f.permanent};
    }
};

// Generic JSON values: members come out in ascending byte order ("kind", "permanent", "reason").
nlohmann::json to_json(const BugReportError& error);
nlohmann::json to_json(const AnalyticsError& error);

// "<system message> (os error N)", the form the backup errors use too.
std::string os_error_text(int error_number);

}  // namespace kestrow::diagnostics
