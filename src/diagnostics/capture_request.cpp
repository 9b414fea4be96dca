/*
 * Sends one JSON body by HTTP POST through libcurl and reports either success or a SendFailure.
 * Failures before an HTTP answer come back as not permanent, while failure_for_status sorts the
 * answers by their code. post_capture does not check the body size itself, so oversized_body has
 * to be asked before it.
 */
#include "diagnostics/capture_request.h"

#include <curl/curl.h>
#include <fmt/format.h>

#include <memory>

#include "diagnostics/build_settings.h"
#include "platform/child_process.h"
#include "platform/curl_handles.h"

namespace kestrow::diagnostics {

namespace {

using platform::CurlHandle;
using platform::CurlList;

// The response body is not read; this only keeps it from going to standard output.
size_t discard(char*, size_t size, size_t count, void*) { return size * count; }

}  // namespace

std::string capture_endpoint() {
    return fmt::format("https://{}{}", build_settings::kAnalyticsHost, kCapturePath);
}

std::optional<SendFailure> oversized_body(std::size_t body_bytes) {
    // The cap itself still passes: 1,000,000 bytes give nullopt, 1,000,001 a permanent failure,
    // because the same body would be too large again.
    if (body_bytes <= kMaxBodyBytes) return std::nullopt;
    return SendFailure{
        fmt::format("outbound body {} bytes exceeds the {}-byte cap", body_bytes, kMaxBodyBytes), true};
}

std::optional<SendFailure> failure_for_status(long status) {
    if (status < 400) return std::nullopt;
    // 408 (timeout) and 429 (too many requests) can clear with time, so they stay retryable like
    // the 5xx codes: 404 gives true, 429 and 503 give false.
    bool permanent = status <= 499 && status != 408 && status != 429;
    return SendFailure{fmt::format("non-2xx status {}", status), permanent};
}

std::expected<void, SendFailure> post_capture(const std::string& endpoint, const std::string& body,
                                              const SendLimits& limits) {
    platform::init_curl_once();
    // With CURLOPT_NOSIGNAL curl leaves SIGPIPE to us; a peer that hangs up must not end the program.
    platform::ignore_sigpipe();

    CurlHandle curl(curl_easy_init());
    if (!curl) return std::unexpected(SendFailure{"could not create an HTTP client", false});
    // "Expect:" turns off the 100-continue round trip that curl adds to larger bodies.
    CurlList headers(curl_slist_append(nullptr, "Content-Type: application/json"));
    if (headers) headers.reset(curl_slist_append(headers.release(), "Expect:"));
    if (!headers) return std::unexpected(SendFailure{"could not create an HTTP client", false});

    char error_buffer[CURL_ERROR_SIZE] = {};
    CURL* h = curl.get();
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_buffer);
    curl_easy_setopt(h, CURLOPT_URL, endpoint.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    // curl keeps this pointer without copying, so `body` must stay alive and unchanged until
    // curl_easy_perform returns.
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connect.count()));
    // Includes the connect phase: with the defaults, 20 seconds spent connecting leave 40 for the
    // rest. curl takes 0 as no limit.
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.total.count()));
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, discard);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (limits.ca_file) curl_easy_setopt(h, CURLOPT_CAINFO, limits.ca_file->c_str());

    CURLcode code = curl_easy_perform(h);
    // An HTTP error status still yields CURLE_OK here, so the status needs its own check below.
    if (code != CURLE_OK) {
        std::string reason = error_buffer[0] != '\0' ? error_buffer : curl_easy_strerror(code);
        return std::unexpected(SendFailure{std::move(reason), false});
    }
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    if (auto failure = failure_for_status(status)) return std::unexpected(std::move(*failure));
    return {};
}

}  // namespace kestrow::diagnostics
