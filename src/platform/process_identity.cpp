#include "platform/process_identity.h"

#include <unistd.h>

#include <charconv>
#include <fstream>
#include <sstream>

namespace kestrow::platform {

namespace {

std::string read_all(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string trimmed_line(std::string text) {
    auto end = text.find_first_of("\r\n");
    if (end != std::string::npos) text.resize(end);
    return text;
}

}  // namespace

std::uint64_t start_ticks_from_stat(const std::string& stat) {
    // The command name in field 2 is in parentheses and may hold blanks and parentheses itself,
    // so the fields are counted from the last ')'. The start time is field 22.
    auto close = stat.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(stat.substr(close + 1));
    std::string field;
    for (int index = 3; index <= 22; ++index) {
        if (!(fields >> field)) return 0;
    }
    std::uint64_t ticks = 0;
    auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), ticks);
    if (error != std::errc() || end != field.data() + field.size()) return 0;
    return ticks;
}

const ProcessIdentity& current_process_identity() {
    static const ProcessIdentity identity = [] {
        ProcessIdentity self;
        self.pid = static_cast<std::int64_t>(::getpid());
        self.start_ticks = start_ticks_from_stat(read_all("/proc/self/stat"));
        self.boot_id = trimmed_line(read_all("/proc/sys/kernel/random/boot_id"));
        return self;
    }();
    return identity;
}

}  // namespace kestrow::platform
