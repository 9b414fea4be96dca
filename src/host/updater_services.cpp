/*
 * Answers the two updater commands by joining the application's context to the updater. Each call
 * builds its configuration afresh, then hands the work and the reply to a spawned task, which
 * resolves or rejects with text. Both commands share one record of pending updates, so whatever a
 * check leaves there is at hand for a later install.
 */
#include "host/updater_services.h"

#include "app/task_runtime.h"
#include "platform/process_control.h"
#include "shell/services.h"
#include "updater/hand_over.h"

namespace kestrow {

namespace {

updater::PendingUpdates& pending_updates() {
    // Created at first use and kept until the program ends; both commands must be given this same
    // object.
    static updater::PendingUpdates pending;
    return pending;
}

std::expected<updater::UpdaterConfig, std::string> config_of(const shell::Application& app,
                                                             const AdjustUpdater& adjust) {
    if (!app.app.data_folder) return std::unexpected("the application data folder is not known");
    auto data_folder = app.app.data_folder();
    if (!data_folder) return std::unexpected(data_folder.error());
    const AppContext& context = app.context;
    updater::UpdaterConfig config =
        updater::shipped_config({.endpoints = context.updater_endpoints,
                                 .pubkey = context.updater_pubkey,
                                 .channel = std::string(kCompiledChannel),
                                 .max_unpacked_bytes = context.updater_max_unpacked_bytes},
                                context.version_text, *data_folder, platform::running_program());
    // Runs last, so its changes win over the shipped values; an empty function leaves them alone.
    if (adjust) adjust(config);
    return config;
}

}  // namespace

void attach_updater_services(AdjustUpdater adjust) {
    shell::register_service_command("plugin:updater|check", [adjust](shell::ServiceCall&& call) {
        // The configuration is built in the capture, before the task starts, so the task holds its
        // own result and never reads call.app. A failure travels along and becomes the rejection.
        spawn_task([config = config_of(call.app, adjust), reply = std::move(call.reply)] {
            if (!config) return reply(reject_text(config.error()));
            auto found = updater::check_for_update(*config, pending_updates());
            reply(found ? resolve(nlohmann::ordered_json(*found)) : reject_text(found.error()));
        });
    });
    shell::register_service_command(
        "plugin:updater|download_and_install", [adjust](shell::ServiceCall&& call) {
            spawn_task([config = config_of(call.app, adjust), args = std::move(call.args),
                        reply = std::move(call.reply)] {
                if (!config) return reply(reject_text(config.error()));
                auto installed = updater::download_and_install(*config, pending_updates(), args);
                reply(installed ? resolve(nullptr) : reject_text(installed.error()));
            });
        });
}

std::filesystem::path program_to_restart(const shell::Application& app) {
    std::filesystem::path data_folder;
    // An unknown data folder becomes an empty path, and the updater still makes the choice.
    if (app.app.data_folder) data_folder = app.app.data_folder().value_or(std::filesystem::path());
    return updater::program_to_restart(data_folder, platform::running_program());
}

}  // namespace kestrow
