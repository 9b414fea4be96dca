// The headless command runner: the real dispatcher and every command body that needs no window,
// for interface tests that must run on the host's own SQLite. Never shipped.
//
// Protocol: one JSON object per line on standard input, {"id": <number>, "command": <name>,
// "args": {...}} of at most 64 MiB, nested at most 128 levels; one line per reply on standard output, {"id": <same>, "ok": <reply>} or
// {"id": <same>, "error": <error value>}, in completion order. At end of input it waits for the
// outstanding task commands, then exits. It calls the dispatcher below the capability check.

#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>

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

int main() {
    kestrow::AppHandle app;
    app.data_folder = [] { return kestrow::platform::application_data_folder(); };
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
        if (!kestrow::pointers_below(parsed->too_deep, "/id").empty()) {
            write_line("null", false, kestrow::dump_json(nlohmann::json("command runner: \"id\": " + kestrow::too_deep_reason())));
            continue;
        }
        std::string id_json = request.contains("id") ? kestrow::dump_json(request["id"]) : "null";
        if (!request.contains("command") || !request["command"].is_string()) {
            write_line(id_json, false, kestrow::dump_json(nlohmann::json("command runner: \"command\" must be a string")));
            continue;
        }
        kestrow::Invocation invocation;
        invocation.command = request["command"].get<std::string>();
        invocation.args = request.contains("args") ? request["args"] : nlohmann::json::object();
        invocation.duplicates = kestrow::duplicates_below(parsed->duplicates, "/args");
        invocation.too_deep = kestrow::pointers_below(parsed->too_deep, "/args");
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
