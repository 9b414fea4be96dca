#include "mcp_status/start_target.h"

#include <fmt/format.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "platform/text.h"
#include "platform/user_folders.h"

namespace kestrow::mcp_status {

namespace fs = std::filesystem;

namespace {

bool present(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// The canonical form of a path that may not exist (a Downloads folder that was never made):
// the existing part is resolved, the rest normalised.
fs::path resolved(const fs::path& path) {
    std::error_code ec;
    auto canonical = fs::weakly_canonical(fs::absolute(path, ec), ec);
    return ec ? fs::absolute(path, ec).lexically_normal() : canonical;
}

bool starts_with_components(const fs::path& path, const fs::path& folder) {
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f) {
        // A trailing separator shows up as a last, empty element; it adds nothing.
        if (f->empty() && std::next(f) == folder.end()) break;
        if (p == path.end() || *p != *f) return false;
        ++p;
    }
    return true;
}

}  // namespace

std::vector<fs::path> refused_folders() {
    std::vector<fs::path> folders{platform::temp_folder()};
    if (auto downloads = platform::downloads_folder()) folders.push_back(*downloads);
    return folders;
}

bool is_inside_any_folder(const fs::path& path, const std::vector<fs::path>& folders) {
    if (path.empty()) return false;
    fs::path target = resolved(path);
    for (const auto& folder : folders) {
        if (folder.empty()) continue;
        if (starts_with_components(target, resolved(folder))) return true;
    }
    return false;
}

bool verify_windows_code_signature(const fs::path& path, const platform::CodeTrustVerifier& verifier) {
    auto status = verifier ? verifier(path) : platform::TrustStatus::Unreadable;
    auto code = static_cast<std::int32_t>(status);
    const char* debug = std::getenv("KESTROW_MCP_STATUS_DEBUG");
    if (debug != nullptr && text::is_valid_utf8(debug)) {
        auto line =
            fmt::format("[verify_windows_code_signature] WinVerifyTrust (embedded) returned {:#x} ({})\n",
                        static_cast<std::uint32_t>(code), code);
        std::fputs(line.c_str(), stderr);
        std::fflush(stderr);
    }
    return status == platform::TrustStatus::Trusted;
}

StartTarget check_start_target(const std::string& command, const std::vector<std::string>& args,
                               const std::vector<fs::path>& refused,
                               const platform::CodeTrustVerifier& verifier) {
    if (command.empty() || !present(command)) return {DoesntHold{kMissingCommand}, std::nullopt};
    for (const auto& arg : args) {
        if (!present(arg)) return {DoesntHold{kMissingArgument}, std::nullopt};
    }

    // The file judged below is the file the probe runs, whatever links or ".." led to it.
    std::error_code ec;
    fs::path program = fs::canonical(command, ec);
    if (ec) return {DoesntHold{kMissingCommand}, std::nullopt};

    bool refused_place = is_inside_any_folder(program, refused);
    for (const auto& arg : args) {
        if (refused_place) break;
        refused_place = is_inside_any_folder(arg, refused);
    }
    // Verified even when the place is refused, so the trace shows up either way.
    bool trusted = verify_windows_code_signature(program, verifier);
    if (refused_place) return {DoesntHold{kRefusedPlace}, std::nullopt};
    if (!trusted) return {DoesntHold{kNotTrusted}, std::nullopt};
    return {Holds{}, program};
}

}  // namespace kestrow::mcp_status
