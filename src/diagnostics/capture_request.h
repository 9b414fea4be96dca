#pragma once
// One capture request to the analytics service: the POST that analytics events and bug reports share,
// its body cap and the rule that tells a permanent failure from one worth retrying.

#include <chrono>
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "diagnostics/errors.h"

namespace kestrow::diagnostics {

inline constexpr std::size_t kMaxBodyBytes = 1'000'000;
inline constexpr std::string_view kCapturePath = "/i/v0/e/";

// The compiled-in capture address: HTTPS on the ingestion host's default port.
std::string capture_endpoint();

struct SendLimits {
    std::chrono::milliseconds connect = std::chrono::seconds(30);
    // Bounds the whole exchange, so a silent peer cannot hold the serial command queue for ever.
    std::chrono::milliseconds total = std::chrono::seconds(60);
    // A CA bundle to trust instead of the system's; tests only, verification itself stays on.
    std::optional<std::string> ca_file;
};

// The failure for a body over the cap, or nothing when it may be sent.
std::optional<SendFailure> oversized_body(std::size_t body_bytes);

// The failure for an HTTP status, or nothing when the request counts as delivered (below 400).
std::optional<SendFailure> failure_for_status(long status);

// Posts `body` as application/json to `endpoint` with a fresh client. Nothing is logged: the body
// holds the project key.
std::expected<void, SendFailure> post_capture(const std::string& endpoint, const std::string& body,
                                              const SendLimits& limits = {});

}  // namespace kestrow::diagnostics
