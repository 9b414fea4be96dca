// The headless command runner: the real dispatcher and every command body that needs no window,
// for interface tests that must run on the host's own SQLite. Never shipped.
//
// Protocol: one JSON object per line on standard input, {"id": <number>, "command": <name>,
// "args": {...}}; one line per reply on standard output, {"id": <same>, "ok": <reply>} or
// {"id": <same>, "error": <error value>}, in completion order. At end of input it waits for the
// outstanding task commands, then exits. It calls the dispatcher below the capability check.
//
// "--capture-endpoint <url>" sends bug reports and analytics events to that address instead of
// the compiled-in one, so interface tests can answer them from a server on 127.0.0.1.
// "--save-answer <path>", given once or more, answers the save dialogs in turn ("-" is a
// cancelled dialog; the last answer repeats); each question is written to standard error.
// Without it a save dialog fails, as the runner has no window.

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/dispatcher.h"
#include "app/task_runtime.h"
#include "backup/confirmation_state.h"
#include "backup/export_destinations.h"
#include "database/pool_map.h"
#include "platform/known_folders.h"

namespace {

std::mutex output_mutex;
std::condition_variable all_done;
std::size_t outstanding = 0;

void write_line(const std::string& id_json, bool ok, const std::string& value_json) {
    std::string line = "{\"id\":" + id_json + (ok ? ",\"ok\":" : ",\"error\":") + value_json + "}\n";
    std::lock_guard lock(output_mutex);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    kestrow::AppHandle app;
    app.data_folder = [] { return kestrow::platform::application_data_folder(); };
    std::vector<std::string> save_answers;
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        if (option == "--capture-endpoint" && i + 1 < argc) {
            app.capture_endpoint = argv[++i];
        } else if (option == "--save-answer" && i + 1 < argc) {
            save_answers.push_back(argv[++i]);
        } else {
            std::fprintf(stderr, "command runner: unknown option %s\n", option.c_str());
            return 2;
        }
    }
    if (!save_answers.empty()) {
        app.choose_save_path = [answers = std::move(save_answers), next = std::size_t{0}](
                                   const std::string& default_name, const std::vector<kestrow::DialogFilter>& filters) mutable
            -> std::expected<std::optional<std::filesystem::path>, kestrow::DialogFailure> {
            nlohmann::json asked = {{"defaultName", default_name}, {"filters", nlohmann::json::array()}};
            for (const auto& filter : filters) asked["filters"].push_back({{"name", filter.name}, {"extensions", filter.extensions}});
            std::fprintf(stderr, "save dialog: %s\n", asked.dump().c_str());
            const std::string& answer = answers[std::min(next, answers.size() - 1)];
            ++next;
            if (answer == "-") return std::nullopt;
            return std::filesystem::path(answer);
        };
    }
    ConfirmationState confirmations;
    PendingExportDestinations export_destinations;
    auto pools = kestrow::database::create_database_pools();

    kestrow::CommandContext context;
    context.app = &app;
    context.window_label = "main";
    context.confirmations = &confirmations;
    context.export_destinations = &export_destinations;
    context.pools = pools.get();

    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        auto parsed = kestrow::read_json_tracking_duplicates(line);
        if (!parsed || !parsed->value.is_object()) {
            write_line("null", false, kestrow::dump_json(nlohmann::json("command runner: a line must be one JSON object")));
            continue;
        }
        const nlohmann::json& request = parsed->value;
        std::string id_json = request.contains("id") ? kestrow::dump_json(request["id"]) : "null";
        if (!request.contains("command") || !request["command"].is_string()) {
            write_line(id_json, false, kestrow::dump_json(nlohmann::json("command runner: \"command\" must be a string")));
            continue;
        }
        kestrow::Invocation invocation;
        invocation.command = request["command"].get<std::string>();
        invocation.args = request.contains("args") ? request["args"] : nlohmann::json::object();
        invocation.duplicates = kestrow::duplicates_below(parsed->duplicates, "/args");
        invocation.context = context;
        {
            std::lock_guard lock(output_mutex);
            ++outstanding;
        }
        invocation.reply = [id_json](kestrow::JsonReply reply) {
            write_line(id_json, reply.ok, reply.json);
            std::lock_guard lock(output_mutex);
            if (--outstanding == 0) all_done.notify_all();
        };
        std::string name = invocation.command;
        if (!kestrow::invoke_handler(std::move(invocation))) {
            write_line(id_json, false, kestrow::dump_json(nlohmann::json("command " + name + " not found")));
            std::lock_guard lock(output_mutex);
            if (--outstanding == 0) all_done.notify_all();
        }
    }

    {
        std::unique_lock lock(output_mutex);
        all_done.wait(lock, [] { return outstanding == 0; });
    }
    kestrow::stop_task_runtime();
    return 0;
}
