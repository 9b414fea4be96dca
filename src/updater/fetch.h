#pragma once
// HTTPS requests of the updater: the manifest into memory, the package onto disk. Only https
// addresses are fetched, redirects included, and the server's certificate is always checked.
// Failures are texts that name the address as "for url (<address>)" and use the words the
// interface sorts them by ("timed out", "connection refused", "dns", "status: <code>").

#include <chrono>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace kestrow::updater {

struct FetchLimits {
    std::chrono::milliseconds connect = std::chrono::seconds(15);
    // Bounds the whole exchange, so a stalled server cannot keep an update waiting for ever.
    std::chrono::milliseconds total = std::chrono::seconds(60);
    // A server that drips bytes would hold the download and the update lock until `total`: a
    // transfer slower than `floor_bytes_per_second` for `floor_time` is abandoned.
    long floor_bytes_per_second = 1024;
    std::chrono::seconds floor_time = std::chrono::seconds(60);
    std::size_t max_bytes = 1 << 20;
    // A CA bundle to trust instead of the system's; set only by tests, verification stays on.
    std::optional<std::filesystem::path> ca_file;
};

std::expected<std::string, std::string> fetch_text(const std::string& url, const FetchLimits& limits);

// Writes the body to `destination` (replaced); on failure nothing is left there.
std::expected<void, std::string> fetch_to_file(const std::string& url,
                                               const std::filesystem::path& destination,
                                               const FetchLimits& limits);

}  // namespace kestrow::updater
