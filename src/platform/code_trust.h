#pragma once
// Whether a program file may be trusted to run. Linux has no code signatures, so the rule is
// about who could have placed the file: it and every folder above it must be owned by root and
// writable by no one else. Never trusted by default; tests inject their own verifier.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace kestrow::platform {

// 0 means trusted; any other value names the reason. Printed in the trace as a status code.
enum class TrustStatus : std::int32_t {
    Trusted = 0,
    Unreadable = 1,  // a path element's metadata could not be read, or the path is not absolute
    NotRegularFile = 2,
    NotOwnedByRoot = 3,
    WritableByOthers = 4,
};

using CodeTrustVerifier = std::function<TrustStatus(const std::filesystem::path&)>;

// One element of the path, from the file itself up to "/".
struct OwnedEntry {
    uid_t owner;
    mode_t mode;
};

// The rule over the file (first element) and each folder above it.
TrustStatus judge_ownership_chain(const std::vector<OwnedEntry>& chain);

// The real rule on a canonical (absolute, link-free) path.
TrustStatus root_owned_trust(const std::filesystem::path& canonical_path);

}  // namespace kestrow::platform
