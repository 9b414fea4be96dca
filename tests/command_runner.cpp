// The headless command runner: the real dispatcher and every command body that needs no window,
// for interface tests that must run on the host's own SQLite. Never shipped.
//
// Protocol: one JSON object per line on standard input, {"id": <number>, "command": <name>,
// "args": {...}} of at most 64 MiB, nested at most 128 levels; one line per reply on standard output, {"id":
// <same>, "ok": <reply>} or
// {"id": <same>, "error": <error value>}, in completion order. At end of input it waits for the
// outstanding task commands, then exits. It calls the dispatcher below the capability check.
//
// "--capture-endpoint <url>" sends bug reports and analytics events to that address instead of
// the compiled-in one, so interface tests can answer them from a server on 127.0.0.1.
// "--save-answer <path>", given once or more, answers the save dialogs in turn ("-" is a
// cancelled dialog; the last answer repeats); each question is written to standard error.
// Without it a save dialog fails, as the runner has no window.
// "--confirm-answer accept|decline|fail" answers the confirmation dialogs the same way (the
// affirmative button, the other one, a dialog that cannot open); "--open-answer <path>" answers
// the file-open dialog ("plugin:dialog|open"; "-" is a cancelled dialog). Without them both fail.
// "--updater-check <json>" answers the updater's check with that reply, and "--updater-install
// <text>" its download and install: "ok", "hang" (never answered), or the error text it fails
// with; "--updater-check-error <text>" makes the check fail with that text. Without them the
// updater's commands are not found, as in a build without an updater.
//
// Besides the 37 commands it serves the shell's file service ("plugin:fs|<command>") as the window
// "main" may use it (capability check and file scopes included), and "runner:asset" {url}, which
// reads an asset URL ("asset://localhost/<encoded path>") the way the asset scheme does: the file's
// bytes as an array of byte values, or "forbidden path: <path>" or "Not Found".

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/app_context.h"
#include "app/capabilities.h"
#include "app/dispatcher.h"
#include "app/file_io.h"
#include "app/file_service.h"
#include "app/task_runtime.h"
#include "backup/confirmation_state.h"
#include "backup/export_destinations.h"
#include "database/pool_map.h"
#include "platform/known_folders.h"

namespace {

// Test answers for the dialogs, given in turn; the last one repeats.
class Answers {
public:
    void add(std::string answer) { answers_.push_back(std::move(answer)); }
    bool empty() const { return answers_.empty(); }
    std::string next() {
        std::lock_guard lock(mutex_);
        const std::string& answer = answers_[std::min(next_, answers_.size() - 1)];
        ++next_;
        return answer;
    }

private:
    std::vector<std::string> answers_;
    std::size_t next_ = 0;
    std::mutex mutex_;
};

std::mutex output_mutex;
std::condition_variable all_done;
std::size_t outstanding = 0;

void write_line(const std::string& id_json, bool ok, const std::string& value_json) {
    std::string line = "{\"id\":" + id_json + (ok ? ",\"ok\":" : ",\"error\":") + value_json + "}\n";
    std::lock_guard lock(output_mutex);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

kestrow::JsonReply file_service(const kestrow::AppContext& context, const std::string& key,
                                const nlohmann::json& args) {
    auto authorisation = kestrow::authorise(context.capabilities, "main", true, key);
    if (!authorisation) return kestrow::reject_text(authorisation.error());
    kestrow::PathGlobs globs = kestrow::path_globs_for(context.capabilities, *authorisation, "fs");
    return kestrow::run_file_command(key, std::string_view(key).substr(key.find('|') + 1), args, globs);
}

kestrow::JsonReply asset(const kestrow::AppContext& context, const nlohmann::json& args) {
    constexpr std::string_view prefix = "asset://localhost";
    if (!args.is_object() || !args.contains("url") || !args["url"].is_string()) {
        return kestrow::reject_text("runner:asset needs a url");
    }
    std::string url = args["url"].get<std::string>();
    if (!url.starts_with(prefix)) return kestrow::reject_text("forbidden path: ");
    auto path = kestrow::asset_file_path(std::string_view(url).substr(prefix.size()), context.asset_scope);
    if (!path) return kestrow::reject_text(path.error());
    auto bytes = kestrow::read_regular_file(*path);
    if (!bytes) return kestrow::reject_text("Not Found");
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (unsigned char b : *bytes) out.push_back(b);
    return kestrow::resolve(out);
}

}  // namespace

int main(int argc, char** argv) {
    auto built = kestrow::build_embedded_app_context();
    if (!built) {
        std::fprintf(stderr, "command runner: %s\n", built.error().c_str());
        return 101;
    }
    const kestrow::AppContext app_context = std::move(*built);
    kestrow::AppHandle app;
    app.data_folder = [] { return kestrow::platform::application_data_folder(); };
    auto save_answers = std::make_shared<Answers>();
    auto confirm_answers = std::make_shared<Answers>();
    auto open_answers = std::make_shared<Answers>();
    std::optional<std::string> updater_check;
    std::optional<std::string> updater_install;
    std::optional<std::string> updater_check_error;
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        if (option == "--capture-endpoint" && i + 1 < argc) {
            app.capture_endpoint = argv[++i];
        } else if (option == "--save-answer" && i + 1 < argc) {
            save_answers->add(argv[++i]);
        } else if (option == "--confirm-answer" && i + 1 < argc) {
            confirm_answers->add(argv[++i]);
        } else if (option == "--open-answer" && i + 1 < argc) {
            open_answers->add(argv[++i]);
        } else if (option == "--updater-check" && i + 1 < argc) {
            updater_check = nlohmann::json::parse(argv[++i]).dump();
        } else if (option == "--updater-check-error" && i + 1 < argc) {
            updater_check_error = argv[++i];
        } else if (option == "--updater-install" && i + 1 < argc) {
            updater_install = argv[++i];
        } else {
            std::fprintf(stderr, "command runner: unknown option %s\n", option.c_str());
            return 2;
        }
    }
    if (!save_answers->empty()) {
        app.choose_save_path = [save_answers](const std::string& default_name,
                                              const std::vector<kestrow::DialogFilter>& filters)
            -> std::expected<std::optional<std::filesystem::path>, kestrow::DialogFailure> {
            nlohmann::json asked = {{"defaultName", default_name}, {"filters", nlohmann::json::array()}};
            for (const auto& filter : filters)
                asked["filters"].push_back({{"name", filter.name}, {"extensions", filter.extensions}});
            std::fprintf(stderr, "save dialog: %s\n", asked.dump().c_str());
            std::string answer = save_answers->next();
            if (answer == "-") return std::nullopt;
            return std::filesystem::path(answer);
        };
    }
    if (!confirm_answers->empty()) {
        app.ask_confirmation = [confirm_answers](const kestrow::MessageDialogRequest& request)
            -> std::expected<kestrow::DialogChoice, kestrow::DialogFailure> {
            nlohmann::json asked = {
                {"title", request.title}, {"body", request.body}, {"buttons", request.buttons}};
            std::fprintf(stderr, "confirmation dialog: %s\n", asked.dump().c_str());
            std::string answer = confirm_answers->next();
            if (answer == "accept") return kestrow::DialogChoice::second_button;
            if (answer == "decline") return kestrow::DialogChoice::first_button;
            return std::unexpected(kestrow::DialogFailure{false, "the test's dialog did not open"});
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
            write_line("null", false,
                       kestrow::dump_json(nlohmann::json("command runner: a line must be one JSON object")));
            continue;
        }
        const nlohmann::json& request = parsed->value;
        if (!kestrow::pointers_below(parsed->too_deep, "/id").empty()) {
            write_line(
                "null", false,
                kestrow::dump_json(nlohmann::json("command runner: \"id\": " + kestrow::too_deep_reason())));
            continue;
        }
        std::string id_json = request.contains("id") ? kestrow::dump_json(request["id"]) : "null";
        if (!request.contains("command") || !request["command"].is_string()) {
            write_line(id_json, false,
                       kestrow::dump_json(nlohmann::json("command runner: \"command\" must be a string")));
            continue;
        }
        kestrow::Invocation invocation;
        invocation.command = request["command"].get<std::string>();
        invocation.args = request.contains("args") ? request["args"] : nlohmann::json::object();
        if (invocation.command == "plugin:updater|check" && (updater_check || updater_check_error)) {
            if (updater_check)
                write_line(id_json, true, *updater_check);
            else
                write_line(id_json, false, kestrow::dump_json(nlohmann::json(*updater_check_error)));
            continue;
        }
        if (invocation.command == "plugin:updater|download_and_install" && updater_install) {
            if (*updater_install == "hang") continue;
            if (*updater_install == "ok")
                write_line(id_json, true, "null");
            else
                write_line(id_json, false, kestrow::dump_json(nlohmann::json(*updater_install)));
            continue;
        }
        if (invocation.command == "plugin:dialog|open") {
            if (open_answers->empty()) {
                write_line(id_json, false,
                           kestrow::dump_json(nlohmann::json("plugin:dialog|open is not available")));
            } else {
                std::string answer = open_answers->next();
                write_line(id_json, true,
                           answer == "-" ? "null" : kestrow::dump_json(nlohmann::json(answer)));
            }
            continue;
        }
        if (invocation.command.starts_with("plugin:fs|") || invocation.command == "runner:asset") {
            kestrow::JsonReply reply = invocation.command == "runner:asset"
                                           ? asset(app_context, invocation.args)
                                           : file_service(app_context, invocation.command, invocation.args);
            write_line(id_json, reply.ok, reply.json);
            continue;
        }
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
