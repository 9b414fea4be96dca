/*
 * Replaces a file by filling a temporary sibling and renaming it over the target. The content is
 * flushed before the rename, and the folder after it, so that the new name is on disk too. Each
 * failure carries its step, error number and path, which describe turns into a message.
 */
#include "platform/file_replace.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/unique_fd.h"

namespace kestrow::platform {

namespace fs = std::filesystem;

namespace {

std::string_view step_text(ReplaceStep step) {
    switch (step) {
        case ReplaceStep::create:
            return "create";
        case ReplaceStep::write:
            return "write";
        case ReplaceStep::sync:
            return "flush";
        case ReplaceStep::rename:
            return "rename over";
        case ReplaceStep::sync_folder:
            return "flush the folder";
    }
    return "write";
}

// Returns 0 or the error number. After a short write, say 4 of 10 bytes, it goes on with the
// remaining 6.
int write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        // A write of zero bytes sets no errno; returning an error here keeps the loop from running
        // forever.
        if (n == 0) return ENOSPC;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

}  // namespace

// Staying in the target's folder keeps both names on one file system, which rename needs.
fs::path temporary_path_for(const fs::path& target) { return fs::path(target.string() + ".tmp"); }

std::expected<void, ReplaceFailure> replace_file(const fs::path& target, std::string_view bytes,
                                                 const ReplaceOptions& options) {
    const fs::path temporary = temporary_path_for(target);
    const auto sync = [&](int fd) { return options.sync ? options.sync(fd) : ::fsync(fd); };
    auto failed = [](ReplaceStep step, int error, const fs::path& path) {
        return std::unexpected(ReplaceFailure{step, error, path});
    };
    // A stale temporary file or a planted link goes; unlink never follows a link. O_EXCL then
    // refuses anything that appears in between.
    ::unlink(temporary.c_str());
    UniqueFd file(
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, options.mode));
    if (file.get() < 0) return failed(ReplaceStep::create, errno, temporary);
    // The error arrives by value, so the close and unlink here cannot overwrite the errno being
    // reported.
    auto abandon = [&](ReplaceStep step, int error) {
        file.close();
        ::unlink(temporary.c_str());
        return failed(step, error, temporary);
    };
    if (int error = write_all(file.get(), bytes)) return abandon(ReplaceStep::write, error);
    if (sync(file.get()) != 0) return abandon(ReplaceStep::sync, errno);
    // Closing can still report a failed write, so it is checked before the rename makes the
    // content visible.
    if (file.close() != 0) return abandon(ReplaceStep::write, errno);
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        int error = errno;
        ::unlink(temporary.c_str());
        return failed(ReplaceStep::rename, error, target);
    }
    // A bare name such as "a.json" has an empty parent, which stands for the current folder.
    fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    UniqueFd directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // From here on the target already holds the new content; a failure means only that the rename
    // may not outlast a power cut.
    if (directory.get() < 0) return failed(ReplaceStep::sync_folder, errno, folder);
    if (sync(directory.get()) != 0) return failed(ReplaceStep::sync_folder, errno, folder);
    return {};
}

std::string describe(const ReplaceFailure& failure) {
    return fmt::format("could not {} {}: {}", step_text(failure.step), failure.path.string(),
                       std::strerror(failure.error_number));
}

}  // namespace kestrow::platform
