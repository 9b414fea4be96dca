/*
 * Downloads an https address into a string or a file within the caller's limits. Both public
 * functions wrap their target in a Sink and hand it to perform, which sets up curl, runs the
 * transfer and turns each kind of failure into a text. Curl passes the body to on_body piece by
 * piece, and the flags set there tell perform why a write was stopped. Data reaches the target
 * before the status is known, so the callers drop it when perform fails.
 */
#include "updater/fetch.h"

#include <curl/curl.h>
#include <fmt/format.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string_view>
#include <system_error>

#include "platform/child_process.h"
#include "platform/curl_handles.h"

namespace kestrow::updater {

namespace fs = std::filesystem;

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// The target of one transfer with its byte count. The two flags record why on_body refused data,
// since curl reports both cases with the same code.
struct Sink {
    std::function<bool(const char*, std::size_t)> write;
    std::size_t received = 0;
    std::size_t max_bytes = 0;
    bool too_large = false;
    bool write_failed = false;
};

// Returning a number other than the one offered makes curl stop with CURLE_WRITE_ERROR.
size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto& sink = *static_cast<Sink*>(user);
    std::size_t n = size * count;
    // Tested before writing, so the target never exceeds the limit: with 90 of 100 bytes received,
    // a piece of 20 is refused whole and 90 remain.
    if (sink.received + n > sink.max_bytes) {
        sink.too_large = true;
        return 0;
    }
    if (!sink.write(data, n)) {
        sink.write_failed = true;
        return 0;
    }
    sink.received += n;
    return n;
}

bool is_https(const std::string& url) {
    constexpr std::string_view scheme = "https://";
    if (url.size() <= scheme.size()) return false;
    for (std::size_t i = 0; i < scheme.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
    }
    return true;
}

// libcurl's own texts do not all carry the words the interface looks for; these do.
std::string failure_text(CURLcode code, long os_errno, const char* detail) {
    // Curl's message for this transfer is preferred; the general text for the code stands in when
    // the buffer stayed empty.
    std::string why = detail[0] != '\0' ? detail : curl_easy_strerror(code);
    switch (code) {
        case CURLE_OPERATION_TIMEDOUT:
            // Adds the words only if they are missing, so they do not appear twice.
            return why.find("timed out") != std::string::npos ? why : "timed out: " + why;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return "dns error: " + why;
        case CURLE_COULDNT_CONNECT:
            // Curl uses one code for all failed connects; the system's error number tells a
            // refusal from a timeout.
            if (os_errno == ECONNREFUSED) return "connection refused: " + why;
            if (os_errno == ETIMEDOUT) return "connection timed out: " + why;
            return "could not connect: " + why;
        case CURLE_UNSUPPORTED_PROTOCOL:
            // With https as the only allowed protocol this is a redirect to another scheme.
            return "refused to follow a redirect to an address that is not https: " + why;
        case CURLE_TOO_MANY_REDIRECTS:
            return "too many redirects: " + why;
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_CONNECT_ERROR:
            return "the server's certificate could not be verified: " + why;
        default:
            return why;
    }
}

// Blocks until the transfer ends. Success means that curl finished and the status was 2xx; after
// any other result the sink may hold part of a body or an error page.
std::expected<void, std::string> perform(const std::string& url, const FetchLimits& limits, Sink& sink) {
    if (!is_https(url)) {
        return std::unexpected(
            fmt::format("error sending request for url ({}): only https addresses are fetched", url));
    }
    platform::init_curl_once();
    // With CURLOPT_NOSIGNAL curl leaves SIGPIPE to us; a peer that hangs up must not end the program.
    platform::ignore_sigpipe();
    platform::CurlHandle curl(curl_easy_init());
    if (!curl) return std::unexpected(fmt::format("error sending request for url ({}): no HTTP client", url));

    // Starts zeroed, so an empty first byte means that curl left no message.
    char error_buffer[CURL_ERROR_SIZE] = {};
    CURL* h = curl.get();
    sink.max_bytes = limits.max_bytes;
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_buffer);
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
    // is_https sees only the first address; this setting holds each redirect to the same rule.
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    // No proxy from the environment: nothing outside the program decides where the updater connects.
    curl_easy_setopt(h, CURLOPT_PROXY, "");
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connect.count()));
    // Covers the whole transfer, including the time spent connecting.
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.total.count()));
    // Works together with the next option: the transfer ends when it stays below this speed for
    // floor_time seconds, so a stalled server is noticed before the total time runs out.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, limits.floor_bytes_per_second);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits.floor_time.count()));
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 requires the certificate to match the host name.
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (limits.ca_file) curl_easy_setopt(h, CURLOPT_CAINFO, limits.ca_file->c_str());
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);

    CURLcode code = curl_easy_perform(h);
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    // Both write checks come before the general one below, which would report only that writing
    // failed.
    if (code == CURLE_WRITE_ERROR && sink.too_large) {
        return std::unexpected(
            fmt::format("error reading response for url ({}): the response is larger than {} bytes", url,
                        limits.max_bytes));
    }
    if (code == CURLE_WRITE_ERROR && sink.write_failed) {
        return std::unexpected(fmt::format("error writing the download for url ({})", url));
    }
    // curl reports the floor as a timeout; its own text is the only thing that tells the two apart.
    if (code == CURLE_OPERATION_TIMEDOUT &&
        std::string_view(error_buffer).starts_with("Operation too slow")) {
        return std::unexpected(
            fmt::format("error sending request for url ({}): timed out: the server sent less than {} bytes a "
                        "second for {} "
                        "seconds",
                        url, limits.floor_bytes_per_second, limits.floor_time.count()));
    }
    if (code != CURLE_OK) {
        long os_errno = 0;
        curl_easy_getinfo(h, CURLINFO_OS_ERRNO, &os_errno);
        return std::unexpected(fmt::format("error sending request for url ({}): {}", url,
                                           failure_text(code, os_errno, error_buffer)));
    }
    // Curl counts a 404 as a finished transfer, so the status needs its own test. Redirects have
    // been followed by now, and this is the last response's status.
    if (status < 200 || status > 299) {
        return std::unexpected(fmt::format("request failed with status: {} for url ({})", status, url));
    }
    return {};
}

}  // namespace

std::expected<std::string, std::string> fetch_text(const std::string& url, const FetchLimits& limits) {
    std::string body;
    Sink sink;
    sink.write = [&body](const char* data, std::size_t n) {
        body.append(data, n);
        return true;
    };
    // The text collected so far is dropped on failure, so callers never get a partial body.
    if (auto done = perform(url, limits, sink); !done) return std::unexpected(done.error());
    return body;
}

// Leaves a complete file or tries to leave none. The file is opened before perform checks the
// address, so a refused address also passes through the removal below.
std::expected<void, std::string> fetch_to_file(const std::string& url, const fs::path& destination,
                                               const FetchLimits& limits) {
    // Mode "wb" empties a file that is already there.
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(destination.c_str(), "wb"));
    if (!file) {
        return std::unexpected(
            fmt::format("could not create the download {}: {}", destination.string(), std::strerror(errno)));
    }
    Sink sink;
    sink.write = [&file](const char* data, std::size_t n) {
        // A short write, as on a full disk, returns false and ends the transfer through
        // write_failed.
        return std::fwrite(data, 1, n, file.get()) == n;
    };
    auto done = perform(url, limits, sink);
    // fclose writes out what is still buffered, so a full disk may show up only here. release()
    // hands over the pointer first, or the deleter would close the file a second time.
    bool closed = std::fclose(file.release()) == 0;
    // An earlier error from perform is kept, since it is closer to the cause.
    if (done && !closed) done = std::unexpected(fmt::format("error writing the download for url ({})", url));
    if (!done) {
        // A failed removal is ignored so that the caller gets the download's own error.
        std::error_code ignored;
        fs::remove(destination, ignored);
    }
    return done;
}

}  // namespace kestrow::updater
