/*
 * Connects the two updater commands of the shell to the updater's check and install functions.
 * Each handler builds its configuration first, then moves it with the reply into a task that does
 * the slow work and answers.
 */
#include "updater/commands.h"

#include "app/task_runtime.h"
#include "platform/process_control.h"
#include "shell/application.h"
#include "shell/services.h"
#include "updater/service.h"

namespace kestrow::updater {

namespace {

// One object for both commands, so that an install can draw on what an earlier check left there.
PendingUpdates& pending_updates() {
    static PendingUpdates pending;
    return pending;
}

std::expected<UpdaterConfig, std::string> config_of(const shell::Application& app) {
    if (!app.app.data_folder) return std::unexpected("the application data folder is not known");
    auto data_folder = app.app.data_folder();
    if (!data_folder) return std::unexpected(data_folder.error());
    const AppContext& context = app.context;
    UpdaterConfig config = shipped_config(context.updater_endpoints, context.updater_pubkey,
                                          context.version_text, *data_folder, platform::running_program());
    // Runs last, so the adjustment can override any shipped value.
    if (app.options.adjust_updater) app.options.adjust_updater(config);
    return config;
}

}  // namespace

void attach_updater_services() {
    shell::register_service_command("plugin:updater|check", [](shell::ServiceCall&& call) {
        // config_of runs in the capture, before the task starts, so the task holds its own
        // configuration and no reference to the application. A failed configuration travels along
        // and is answered from the task.
        spawn_task([config = config_of(call.app), reply = std::move(call.reply)] {
            if (!config) return reply(reject_text(config.error()));
            auto found = check_for_update(*config, pending_updates());
            reply(found ? resolve(nlohmann::ordered_json(*found)) : reject_text(found.error()));
        });
    });
    shell::register_service_command("plugin:updater|download_and_install", [](shell::ServiceCall&& call) {
        spawn_task(
            [config = config_of(call.app), args = std::move(call.args), reply = std::move(call.reply)] {
                if (!config) return reply(reject_text(config.error()));
                auto installed = download_and_install(*config, pending_updates(), args);
                // Success carries no data, so the reply is a JSON null.
                reply(installed ? resolve(nullptr) : reject_text(installed.error()));
            });
    });
}

}  // namespace kestrow::updater
