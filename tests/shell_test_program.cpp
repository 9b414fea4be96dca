// The test program: the desktop program's own run, with the test seams a browser-automation run
// needs (WebDriver may drive it when started with --automation; a bare echo handler for the bridge
// benchmark). Built under tests/ only; it never ships. Built a second time with KESTROW_TEST_CHANNEL,
// it stands for a host of another release channel.
//
// Stop points, to kill the program between the steps of a start as a power cut would:
//   --kill-before=<command>[:<prefix>][#<n>]  SIGKILL when the n-th (default first) such command
//                                             arrives, before it runs;
//   --kill-after=<command>[:<prefix>][#<n>]   SIGKILL once that command has finished and replied;
//   --kill-when-file=<name>[@<bytes>]         SIGKILL as soon as <name> appears in the data folder
//                                             (holding at least <bytes> bytes);
//   --kill-at-update-step=<step>              SIGKILL when an install reaches that step (downloaded,
//                                             unpacking, flushed, moved-in, ready-to-switch,
//                                             link-made, switched).
// <prefix> matches a command whose arguments hold a text starting with it (an operation name, a
// backup file name, a path).
//
// An update feed of its own, so a journey can update the program from a loopback server:
//   --update-feed=<url>           the manifest's address, in place of the configured one;
//   --update-pubkey=<base64>      the key packages must be signed with;
//   --update-ca=<file>            the certificate authority the feed's certificate is checked by;
//   --update-time-limit-ms=<n>    the manifest's connect and total limits;
//   --update-version=<version>    the version the updater reports the program as (the last wins).
// With a feed, a start hands over to a newer installed version and tidies unfinished updates, as the
// shipped program's start does.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "host/run.h"
#include "platform/known_folders.h"
#include "platform/process_control.h"
#include "updater/hand_over.h"
#include "updater/housekeeping.h"
#include "updater/service.h"

namespace {

struct StopPoint {
    bool after = false;
    std::string command;
    std::string prefix;
    int nth = 1;
    std::shared_ptr<std::atomic<int>> seen = std::make_shared<std::atomic<int>>(0);
};

[[noreturn]] void stop_now(const std::string& why) {
    std::fprintf(stderr, "stop point reached: %s\n", why.c_str());
    std::fflush(stderr);
    ::kill(::getpid(), SIGKILL);
    std::abort();
}

StopPoint parse_stop_point(bool after, std::string text) {
    StopPoint point;
    point.after = after;
    if (auto hash = text.rfind('#'); hash != std::string::npos) {
        point.nth = std::stoi(text.substr(hash + 1));
        text.resize(hash);
    }
    if (auto colon = text.find(':'); colon != std::string::npos) {
        point.prefix = text.substr(colon + 1);
        text.resize(colon);
    }
    point.command = text;
    return point;
}

bool matches(const StopPoint& point, const kestrow::Invocation& invocation) {
    if (invocation.command != point.command) return false;
    if (point.prefix.empty()) return true;
    if (!invocation.args.is_object()) return false;
    for (const auto& [key, value] : invocation.args.items()) {
        if (value.is_string() && value.get<std::string>().starts_with(point.prefix)) return true;
    }
    return false;
}

void observe(const std::vector<StopPoint>& points, kestrow::Invocation& invocation) {
    for (const auto& point : points) {
        if (!matches(point, invocation) || ++*point.seen != point.nth) continue;
        const std::string why =
            (point.after ? "after " : "before ") + invocation.command + " " + invocation.args.dump();
        if (!point.after) stop_now(why);
        invocation.reply = [reply = std::move(invocation.reply), why](kestrow::JsonReply answer) {
            reply(std::move(answer));
            stop_now(why);
        };
    }
}

void kill_when_file_appears(std::string name) {
    std::uintmax_t bytes = 0;
    if (auto at = name.rfind('@'); at != std::string::npos) {
        bytes = std::stoull(name.substr(at + 1));
        name.resize(at);
    }
    auto folder = kestrow::platform::application_data_folder();
    if (!folder) return;
    std::thread([file = *folder / name, bytes] {
        auto reached = [&] {
            std::error_code ec;
            auto size = std::filesystem::file_size(file, ec);
            return !ec && size >= bytes;
        };
        while (!reached()) std::this_thread::sleep_for(std::chrono::microseconds(200));
        stop_now(file.string() + " appeared");
    }).detach();
}

struct UpdateSeam {
    std::string feed;
    std::string pubkey;
    std::string ca_file;
    std::string version;
    int time_limit_ms = 0;
    std::string kill_at_step;
};

std::optional<kestrow::updater::UpdateStep> update_step_named(std::string_view name) {
    using kestrow::updater::UpdateStep;
    static const std::pair<std::string_view, UpdateStep> steps[] = {
        {"downloaded", UpdateStep::downloaded},
        {"unpacking", UpdateStep::unpacking},
        {"flushed", UpdateStep::flushed},
        {"moved-in", UpdateStep::moved_in},
        {"ready-to-switch", UpdateStep::ready_to_switch},
        {"link-made", UpdateStep::link_made},
        {"switched", UpdateStep::switched},
    };
    for (const auto& [text, step] : steps) {
        if (text == name) return step;
    }
    return std::nullopt;
}

void adjust(const UpdateSeam& seam, kestrow::updater::UpdaterConfig& config) {
    config.endpoints = {seam.feed};
    if (!seam.pubkey.empty()) config.pubkey = seam.pubkey;
    if (!seam.version.empty()) config.current_version = seam.version;
    if (!seam.ca_file.empty()) {
        config.manifest_limits.ca_file = seam.ca_file;
        config.package_limits.ca_file = seam.ca_file;
    }
    if (seam.time_limit_ms > 0) {
        config.manifest_limits.connect = std::chrono::milliseconds(seam.time_limit_ms);
        config.manifest_limits.total = std::chrono::milliseconds(seam.time_limit_ms);
    }
    if (!seam.kill_at_step.empty()) {
        auto stop_at = update_step_named(seam.kill_at_step);
        if (!stop_at) stop_now("no update step is named " + seam.kill_at_step);
        config.watch = [stop_at, name = seam.kill_at_step](kestrow::updater::UpdateStep step) {
            if (step == *stop_at) stop_now("update step " + name);
        };
    }
}

}  // namespace

int main(int argc, char** argv) {
    kestrow::platform::remember_arguments(argc, argv);
    kestrow::HostOptions host;
    kestrow::shell::ShellOptions& options = host.shell;
    std::vector<StopPoint> points;
    UpdateSeam seam;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](std::string_view flag) { return arg.substr(flag.size()); };
        if (arg.starts_with("--update-feed=")) seam.feed = value("--update-feed=");
        if (arg.starts_with("--update-pubkey=")) seam.pubkey = value("--update-pubkey=");
        if (arg.starts_with("--update-ca=")) seam.ca_file = value("--update-ca=");
        if (arg.starts_with("--update-version=")) seam.version = value("--update-version=");
        if (arg.starts_with("--kill-at-update-step=")) seam.kill_at_step = value("--kill-at-update-step=");
        if (arg.starts_with("--update-time-limit-ms="))
            seam.time_limit_ms = std::stoi(value("--update-time-limit-ms="));
        if (arg == "--automation") options.allow_automation = true;
        if (arg.starts_with("--kill-before=")) points.push_back(parse_stop_point(false, arg.substr(14)));
        if (arg.starts_with("--kill-after=")) points.push_back(parse_stop_point(true, arg.substr(13)));
        if (arg.starts_with("--kill-when-file=")) kill_when_file_appears(arg.substr(17));
    }
    if (!points.empty()) {
        options.observe_command = [points](kestrow::Invocation& invocation) { observe(points, invocation); };
    }
    if (!seam.feed.empty()) {
        kestrow::updater::hand_over_to_installed_update(seam.version.empty() ? KESTROW_APP_VERSION
                                                                             : seam.version);
        kestrow::updater::tidy_unfinished_updates_at_start();
        host.adjust_updater = [seam](kestrow::updater::UpdaterConfig& config) { adjust(seam, config); };
    }
    options.echo_handler = true;
#ifdef KESTROW_TEST_CHANNEL
    options.compiled_channel = KESTROW_TEST_CHANNEL;
#endif
    kestrow::run(host);
    return 0;
}
