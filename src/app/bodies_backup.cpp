/*
 * Binds the backup, restore, export and marker commands to the functions of the backup namespace.
 * A body reads its arguments by name, in most cases adds the candidate data folders and the system
 * seams, and passes the result through a small helper that makes a resolved or rejected reply.
 * State that outlives a call sits in the context: one confirmation store serves the bodies that
 * issue tokens and those that take one, and one store of export destinations serves the
 * authorising body and the two export bodies. The two dialog bodies also need hooks of the app and
 * count an absent hook as a failed answer.
 */
#include <chrono>

#include "app/command_bodies.h"
#include "backup/confirmation.h"
#include "backup/copies.h"
#include "backup/export_auth.h"
#include "backup/exports.h"
#include "backup/inspection.h"
#include "backup/location.h"
#include "backup/markers.h"
#include "backup/restore.h"
#include "backup/retention.h"
#include "backup/start_fresh.h"
#include "sql_commands/known_migrations.h"

namespace kestrow::commands {

namespace {

namespace fs = std::filesystem;
using backup::BackupError;

const backup::Seams& seams() { return backup::system_seams(); }

// Single source for inspect, verify and restore, so that the three judge a file against the same
// list of migrations.
backup::MigrationNames known_migrations() { return sql_commands::KNOWN_MIGRATION_NAMES; }

// The data folder, resolved anew for every call; a folder the resolver cannot give is left out.
std::vector<fs::path> candidates(const CommandContext& context) {
    std::vector<fs::path> folders;
    // Both the app pointer and its hook may be unset, so both are tested before the call. In those
    // cases, as after a failed lookup, the list stays empty and candidate_data_dirs is still
    // asked.
    if (context.app != nullptr && context.app->data_folder) {
        if (auto folder = context.app->data_folder()) folders.push_back(*folder);
    }
    return backup::candidate_data_dirs(folders);
}

// An ordered_json keeps its members in insertion order, whereas a plain json object would sort
// them by key.
JsonReply reject_error(const BackupError& error) {
    return reject(nlohmann::ordered_json(backup::to_json(error)));
}

// The to_json overload is picked by T, so a backup function returning a new record type needs its
// own overload in the backup namespace before it can be passed here.
template <typename T>
JsonReply reply_record(const std::expected<T, BackupError>& result) {
    if (!result) return reject_error(result.error());
    return resolve(backup::to_json(*result));
}

JsonReply reply_null(const std::expected<void, BackupError>& result) {
    if (!result) return reject_error(result.error());
    return resolve(nullptr);
}

// Keeps three outcomes apart: an error rejects, an empty optional resolves to null, and a present
// text resolves to a string. A present but empty text therefore arrives as an empty string and not
// as null.
JsonReply reply_text(const std::expected<std::optional<std::string>, BackupError>& result) {
    if (!result) return reject_error(result.error());
    if (!*result) return resolve(nullptr);
    return resolve(**result);
}

}  // namespace

JsonReply create_backup(const CommandContext& context, const CommandArgs& args) {
    return reply_record(
        backup::create_backup(candidates(context), args.text("filename"), args.text("dbName"), seams()));
}

JsonReply list_backups(const CommandContext& context, const CommandArgs& args) {
    return reply_record(backup::list_backups(candidates(context), args.text("dbName"), seams()));
}

JsonReply inspect_backup(const CommandContext& context, const CommandArgs& args) {
    return reply_record(backup::inspect_backup(candidates(context), args.text("sourcePath"),
                                               args.text("dbName"), args.flag("allowExternal"),
                                               known_migrations(), seams()));
}

JsonReply verify_restore_source(const CommandContext& context, const CommandArgs& args) {
    // knownMigrations is read by the dispatcher and not consulted: the build's own list decides.
    return reply_null(backup::verify_restore_source(candidates(context), args.text("sourcePath"),
                                                    args.text("dbName"), args.flag("allowExternal"),
                                                    known_migrations(), seams()));
}

JsonReply check_database_integrity(const CommandContext& context, const CommandArgs& args) {
    return reply_record(backup::check_database_integrity(candidates(context), args.text("dbName"),
                                                         args.text("mode"), seams()));
}

JsonReply cleanup_old_backups(const CommandContext& context, const CommandArgs& args) {
    return reply_record(backup::cleanup_old_backups(candidates(context), args.text("backupType"),
                                                    args.count("keepCount"), args.text("dbName"), seams()));
}

// The opener stays default-constructed when there is no app, and it is passed on in that state, so
// the backup function is the one that deals with a missing opener.
JsonReply open_backup_folder(const CommandContext& context, const CommandArgs& args) {
    backup::FolderOpener opener;
    if (context.app != nullptr) opener = context.app->open_folder;
    return reply_null(backup::open_backup_folder(candidates(context), args.text("dbName"), opener, seams()));
}

// The token is handed over together with the confirmation store that request_confirmation issues
// from, so context.confirmations must be set: it is dereferenced without a test. The same holds
// for purge_all_backups and start_fresh.
JsonReply restore_backup(const CommandContext& context, const CommandArgs& args) {
    // safetyBackup is read by the dispatcher and not consulted: a roll-back uses this restore's own copy.
    return reply_record(backup::restore_backup(
        *context.confirmations, args.text("confirmationToken"), candidates(context), args.text("sourcePath"),
        args.text("dbName"), args.flag("allowExternal"), known_migrations(), seams()));
}

JsonReply purge_all_backups(const CommandContext& context, const CommandArgs& args) {
    return reply_record(backup::purge_all_backups(*context.confirmations, args.text("confirmationToken"),
                                                  candidates(context), args.text("dbName"), seams()));
}

JsonReply start_fresh(const CommandContext& context, const CommandArgs& args) {
    return reply_record(backup::start_fresh(*context.confirmations, args.text("confirmationToken"),
                                            candidates(context), args.text("dbName"), seams()));
}

// Skips reply_record because the token is resolved as it stands, without a backup::to_json step.
JsonReply request_confirmation(const CommandContext& context, const CommandArgs& args) {
    auto token = backup::issue_confirmation(*context.confirmations, args.text("action"));
    if (!token) return reject_error(token.error());
    return resolve(*token);
}

JsonReply show_confirmation_dialog(const CommandContext& context, const CommandArgs& args) {
    // Starts as a failure, so a missing app, a missing hook and a dialog that gives no answer all
    // reach confirmation_from_dialog as "no answer", distinct from false, which means that another
    // button was pressed.
    std::expected<bool, backup::DialogAnswerFailed> affirmative =
        std::unexpected(backup::DialogAnswerFailed{});
    if (context.app != nullptr && context.app->ask_confirmation) {
        // Button order matters here: "Keep it" is first and the affirmative label second, and the
        // test below compares with second_button. Swapping the two labels would turn a refusal
        // into a confirmation.
        MessageDialogRequest request{args.text("title"),
                                     args.text("body"),
                                     {"Keep it", args.text("affirmativeLabel")},
                                     context.window_label};
        // The affirmative button is known by its position; the page chooses the labels.
        if (auto pressed = context.app->ask_confirmation(request))
            affirmative = *pressed == DialogChoice::second_button;
    }
    return reply_record(
        backup::confirmation_from_dialog(*context.confirmations, args.text("action"), affirmative));
}

JsonReply authorize_export_destination(const CommandContext& context, const CommandArgs& args) {
    std::vector<DialogFilter> filters;
    // Each filter must hold a name string and an extensions array of strings; at() and get() throw
    // on anything else, before the dialog is opened.
    for (const auto& filter : args.json("filters")) {
        filters.push_back(
            {filter.at("name").get<std::string>(), filter.at("extensions").get<std::vector<std::string>>()});
    }
    // Has three states: a path, an answer without a path, and a failure. It begins as a failure
    // with answer_lost set and no text, which is what remains when there is no hook to ask.
    std::expected<std::optional<fs::path>, backup::SaveDialogFailure> chosen =
        std::unexpected(backup::SaveDialogFailure{true, {}});
    if (context.app != nullptr && context.app->choose_save_path) {
        auto answer = context.app->choose_save_path(args.text("defaultName"), filters);
        if (answer) {
            chosen = *answer;
        } else {
            chosen =
                std::unexpected(backup::SaveDialogFailure{answer.error().answer_lost, answer.error().text});
        }
    }
    // The clock is read after the dialog has returned, so the time the user spends choosing is not
    // counted. Both export bodies read the same monotonic clock, which keeps their times
    // comparable with this one and unaffected by changes to the wall clock.
    return reply_text(backup::authorize_export_destination(*context.export_destinations, chosen,
                                                           backup::MonotonicClock::now()));
}

JsonReply export_text_file(const CommandContext& context, const CommandArgs& args) {
    return reply_record(backup::export_text_file(*context.export_destinations, args.text("destPath"),
                                                 args.text("contents"), backup::MonotonicClock::now(),
                                                 seams()));
}

// Needs the candidate folders as well as the destination, because the content comes from the
// database named by dbName; export_text_file gets its content from the page instead.
JsonReply export_damaged_file(const CommandContext& context, const CommandArgs& args) {
    return reply_record(backup::export_damaged_file(*context.export_destinations, candidates(context),
                                                    args.text("dbName"), args.text("destPath"),
                                                    backup::MonotonicClock::now(), seams()));
}

JsonReply write_pending_marker(const CommandContext& context, const CommandArgs& args) {
    return reply_null(backup::write_pending_marker(candidates(context), args.text("dbName"),
                                                   args.text("markerJson"), seams()));
}

// Resolves to null when the backup function returns no text, so the page can tell an absent marker
// from a failed read, which rejects.
JsonReply get_pending_marker(const CommandContext& context, const CommandArgs& args) {
    return reply_text(backup::get_pending_marker(candidates(context), args.text("dbName"), seams()));
}

JsonReply delete_pending_marker(const CommandContext& context, const CommandArgs& args) {
    return reply_null(backup::delete_pending_marker(candidates(context), args.text("dbName"), seams()));
}

JsonReply get_restoring_marker(const CommandContext& context, const CommandArgs& args) {
    return reply_text(backup::get_restoring_marker(candidates(context), args.text("dbName"), seams()));
}

// Unlike restore_backup, this is given no source path and no token; the candidate folders and
// dbName are its only inputs besides the seams.
JsonReply resume_interrupted_restore(const CommandContext& context, const CommandArgs& args) {
    return reply_record(
        backup::resume_interrupted_restore(candidates(context), args.text("dbName"), seams()));
}

}  // namespace kestrow::commands
