// A file name from the page: the rule every name passes, the managed backup names and the last
// element of a restore source.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "backup/names.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view name(reinterpret_cast<const char*>(data), size);
    namespace backup = kestrow::backup;
    bool valid = backup::validate_backup_filename(name).has_value();
    if (valid && (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos ||
                  name.find('\0') != std::string_view::npos || name.find("..") != std::string_view::npos)) {
        __builtin_trap();
    }
    if (auto parsed = backup::parse_managed_backup_name(name)) {
        if (!name.starts_with("kestrow-") || !name.ends_with(".db") || parsed->kind.empty()) __builtin_trap();
    }
    if (auto last = backup::last_element(name)) {
        if (last->find('/') != std::string::npos || *last == "." || *last == "..") __builtin_trap();
    }
    (void)backup::display_text(std::string(name));
    return 0;
}
