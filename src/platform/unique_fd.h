#pragma once

namespace kestrow::platform {

// Owns one file descriptor; closing it by hand gives the close's own result, which a write must check.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { reset(); }

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release();
    void reset(int fd = -1);
    // Closes now and returns what close(2) returned (0 when nothing was open).
    int close();

private:
    int fd_ = -1;
};

}  // namespace kestrow::platform
