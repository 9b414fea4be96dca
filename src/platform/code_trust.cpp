#include "platform/code_trust.h"

#include <sys/stat.h>

namespace kestrow::platform {

TrustStatus judge_ownership_chain(const std::vector<OwnedEntry>& chain) {
    if (chain.empty()) return TrustStatus::Unreadable;
    if (!S_ISREG(chain.front().mode)) return TrustStatus::NotRegularFile;
    for (const auto& entry : chain) {
        if (entry.owner != 0) return TrustStatus::NotOwnedByRoot;
        // A group-writable element counts too: the group may hold users other than root.
        if ((entry.mode & (S_IWGRP | S_IWOTH)) != 0) return TrustStatus::WritableByOthers;
    }
    return TrustStatus::Trusted;
}

TrustStatus root_owned_trust(const std::filesystem::path& canonical_path) {
    if (!canonical_path.is_absolute()) return TrustStatus::Unreadable;
    std::vector<OwnedEntry> chain;
    std::filesystem::path current = canonical_path;
    for (;;) {
        struct stat st;
        // lstat: the path is canonical, so a link here means it changed under us.
        if (::lstat(current.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) return TrustStatus::Unreadable;
        chain.push_back({st.st_uid, st.st_mode});
        if (current == current.root_path()) break;
        current = current.parent_path();
    }
    return judge_ownership_chain(chain);
}

}  // namespace kestrow::platform
