/*
 * Moves, replaces and closes the owned descriptor, with -1 standing for none.
 */
#include "platform/unique_fd.h"

#include <unistd.h>

#include <utility>

namespace kestrow::platform {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
}

int UniqueFd::release() { return std::exchange(fd_, -1); }

void UniqueFd::reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

int UniqueFd::close() {
    // Released first, so the destructor cannot close the same number again.
    int fd = release();
    return fd >= 0 ? ::close(fd) : 0;
}

}  // namespace kestrow::platform
