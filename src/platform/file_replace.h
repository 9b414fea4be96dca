#pragma once
// Replaces a small file of ours so that a reader, a crash or a power cut sees the old content or
// the new, never a part, and so that nothing planted at the temporary name redirects the write.

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace kestrow::platform {

enum class ReplaceStep { create, write, sync, rename, sync_folder };

struct ReplaceFailure {
    ReplaceStep step = ReplaceStep::create;
    int error_number = 0;
    std::filesystem::path path;  // the temporary file, the target or the folder, as the step used it
};

struct ReplaceOptions {
    mode_t mode = 0644;
    // fsync by default; a test passes a failing one.
    std::function<int(int fd)> sync;
};

// "<target>.tmp" is created new (an entry already there, a link included, is removed first, never
// followed), written, flushed and renamed over the target; the folder is flushed last. A failure
// before the rename removes the temporary file and leaves the target as it was.
std::expected<void, ReplaceFailure> replace_file(const std::filesystem::path& target, std::string_view bytes,
                                                 const ReplaceOptions& options = {});

std::filesystem::path temporary_path_for(const std::filesystem::path& target);

// "could not <step> <path>: <the system's reason>".
std::string describe(const ReplaceFailure& failure);

}  // namespace kestrow::platform
