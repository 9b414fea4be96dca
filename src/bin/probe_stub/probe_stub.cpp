// Plays the AI tool server for the AI-access check. Built three times; the build whose name
// contains "hang" never reads and never answers. Each start leaves its pid, its environment and
// (when answering) the request line beside the executable.

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "platform/text.h"

#ifndef KESTROW_PROBE_STUB_NAME
#error "KESTROW_PROBE_STUB_NAME must name the build"
#endif

extern char** environ;

namespace {

namespace fs = std::filesystem;

void write_file(const fs::path& path, std::string_view bytes, int flags) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0644);
    if (fd < 0) return;
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n <= 0) break;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    ::close(fd);
}

// Up to and including the first line feed, or to the end of input; nothing when reading fails,
// the input ends before any byte, or the bytes are not UTF-8.
std::optional<std::string> read_request_line() {
    std::string line;
    char c;
    for (;;) {
        ssize_t n = ::read(0, &c, 1);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (n == 0) break;
        line += c;
        if (c == '\n') break;
    }
    if (line.empty() || !kestrow::text::is_valid_utf8(line)) return std::nullopt;
    return line;
}

int probe_stub_main() {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec || self.empty()) return 1;
    // A parent that stops reading must not turn into a non-zero exit.
    ::signal(SIGPIPE, SIG_IGN);

    const auto pid = std::to_string(::getpid());
    fs::path pid_file = self;
    write_file(pid_file.replace_extension("pid"), pid, O_TRUNC);

    std::map<std::string, std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string_view text(*entry);
        auto equals = text.find('=');
        if (equals == std::string_view::npos) continue;
        environment[std::string(text.substr(0, equals))] = std::string(text.substr(equals + 1));
    }
    nlohmann::json env_json(environment);
    fs::path env_file = self;
    write_file(env_file.replace_extension("env.json"),
               env_json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), O_TRUNC);

    if (std::string_view(KESTROW_PROBE_STUB_NAME).find("hang") != std::string_view::npos) {
        for (;;) std::this_thread::sleep_for(std::chrono::seconds(3600));
    }

    auto line = read_request_line();
    if (!line) return 0;
    std::string request(kestrow::text::trim_unicode_white_space(*line));

    std::string stem = self.stem().string();
    if (!kestrow::text::is_valid_utf8(stem)) stem = "fixture";
    write_file(self.parent_path() / (stem + "." + pid + ".requests.jsonl"), request + "\n", O_APPEND);

    auto value = kestrow::text::parse_strict_json(request);
    if (!value) return 0;
    nlohmann::json id = nullptr;
    if (value->is_object()) {
        if (auto it = value->find("id"); it != value->end()) id = *it;
    }
    auto method = value->is_object() ? value->find("method") : value->end();
    if (!value->is_object() || method == value->end() || *method != "initialize") return 0;

    // nlohmann::json keeps members sorted by name, which is the order the answer needs.
    nlohmann::json answer = {
        {"jsonrpc", "2.0"},
        {"id", id},
        {"result",
         {{"protocolVersion", "2024-11-05"},
          {"capabilities", nlohmann::json::object()},
          {"serverInfo", {{"name", "probe-stub"}, {"version", "0.0.0"}}}}},
    };
    std::string out = answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
    return 0;
}

}  // namespace

int main() { return probe_stub_main(); }
