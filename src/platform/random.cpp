/*
 * Fills a buffer from getrandom, asking again for the remainder until it is full or an error other
 * than an interruption ends it.
 */
#include "platform/random.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

namespace kestrow::platform {

std::expected<void, std::string> fill_random(std::span<std::byte> buffer) {
    std::size_t done = 0;
    while (done < buffer.size()) {
        ssize_t n = ::getrandom(buffer.data() + done, buffer.size() - done, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(std::string("random source unavailable: ") + std::strerror(errno));
        }
        // A call may deliver fewer bytes than asked.
        done += static_cast<std::size_t>(n);
    }
    return {};
}

}  // namespace kestrow::platform
