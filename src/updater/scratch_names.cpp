/*
 * Builds the names the updater gives its package and temporary entries, and recognises them again.
 * scratch_name and read_scratch_name are two halves of one format, as are package_file_name and
 * is_package_file_name, so a change to one half has to be matched in the other. Recognition rests
 * on parse_version: a name built with a version that does not parse is not recognised later.
 */
#include "updater/scratch_names.h"

#include <fmt/format.h>
#include <unistd.h>

#include <array>
#include <cstddef>

#include "platform/random.h"
#include "updater/manifest.h"

namespace kestrow::updater {

namespace {

constexpr std::string_view kLinkStem = "current";
constexpr std::string_view kReplacedTail = "-old";
constexpr std::string_view kRemovedTail = "-removed";
constexpr std::string_view kPackageTail = ".tar.gz";

std::string random_suffix() {
    std::array<std::byte, 6> bytes{};
    // Six bytes give 12 lower-case hex digits. Without random bytes the process id stands in; its
    // decimal digits pass is_suffix too, which asks for no set length.
    if (!platform::fill_random(bytes)) return std::to_string(::getpid());
    std::string out;
    for (std::byte b : bytes) out += fmt::format("{:02x}", static_cast<unsigned>(b));
    return out;
}

bool is_suffix(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

}  // namespace

std::filesystem::path downloads_folder_in(const std::filesystem::path& data_folder) {
    return data_folder / "updates";
}

std::string package_file_name(std::string_view program, std::string_view version) {
    return fmt::format("{}-{}{}", program, version, kPackageTail);
}

bool is_package_file_name(std::string_view name) {
    if (!name.ends_with(kPackageTail)) return false;
    name.remove_suffix(kPackageTail.size());
    // The last dash is the divider, so a program name may hold dashes: my-app-1.2.3 splits into
    // my-app and 1.2.3. A dash at the very start means an empty program name and is refused.
    auto dash = name.rfind('-');
    return dash != std::string_view::npos && dash > 0 && parse_version(name.substr(dash + 1)).has_value();
}

std::string scratch_name(ScratchKind kind, std::string_view version) {
    switch (kind) {
        case ScratchKind::link:
            return fmt::format(".{}-{}", kLinkStem, random_suffix());
        case ScratchKind::unpacking:
            return fmt::format(".{}-{}", version, random_suffix());
        case ScratchKind::replaced:
            return fmt::format(".{}{}-{}", version, kReplacedTail, random_suffix());
        case ScratchKind::removed:
            return fmt::format(".{}{}-{}", version, kRemovedTail, random_suffix());
    }
    return {};
}

std::optional<ScratchName> read_scratch_name(std::string_view name) {
    if (!name.starts_with('.')) return std::nullopt;
    name.remove_prefix(1);
    auto dash = name.rfind('-');
    if (dash == std::string_view::npos || !is_suffix(name.substr(dash + 1))) return std::nullopt;
    std::string_view stem = name.substr(0, dash);
    if (stem == kLinkStem) return ScratchName{ScratchKind::link, {}};
    ScratchKind kind = ScratchKind::unpacking;
    // For .1.2.3-old-0a1b the stem is 1.2.3-old by now; the tail has to come off before
    // parse_version, which would refuse it.
    if (stem.ends_with(kReplacedTail)) {
        kind = ScratchKind::replaced;
        stem.remove_suffix(kReplacedTail.size());
    } else if (stem.ends_with(kRemovedTail)) {
        kind = ScratchKind::removed;
        stem.remove_suffix(kRemovedTail.size());
    }
    if (!parse_version(stem)) return std::nullopt;
    return ScratchName{kind, std::string(stem)};
}

}  // namespace kestrow::updater
