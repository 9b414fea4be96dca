/*
 * Shows GTK dialogs on the main loop while another thread blocks until the user has answered.
 * ask_confirmation and choose_path create a promise, post its only owner to the GTK thread and
 * wait on the future; the response handlers fill the promise there. If the promise is destroyed
 * unfilled, the waiting thread wakes with a failure. attach_dialog_services puts these functions
 * into the application handle and registers the page's open command, which moves the wait to a
 * worker task because the command itself arrives on the GTK thread.
 */
#include "shell/dialogs.h"

#include <gtk/gtk.h>

#include <future>
#include <memory>

#include "app/task_runtime.h"
#include "shell/application.h"
#include "shell/gobject_ptr.h"
#include "shell/main_thread.h"
#include "shell/services.h"
#include "shell/windows.h"

namespace kestrow::shell {

namespace {

namespace fs = std::filesystem;

// Response ids of the message dialog's buttons; the answer is read from these, never from labels.
constexpr int kFirstButtonResponse = 1;
constexpr int kSecondButtonResponse = 2;

using ChoiceChannel = std::promise<DialogChoice>;
using PathAnswer = std::expected<std::optional<fs::path>, DialogFailure>;
using PathChannel = std::promise<PathAnswer>;

// Asks whether the calling thread owns the default main context, which the thread running the loop
// does, so no thread id has to be stored.
bool on_gtk_thread() { return g_main_context_is_owner(g_main_context_default()) != FALSE; }

// Waiting on the GTK thread would stop the loop that shows the dialog.
DialogFailure cannot_wait() { return {false, "a dialog cannot be awaited on the GTK thread"}; }

// Blocks without a time limit. It ends when a value is set or when the last owner of the promise
// lets go, which makes get throw future_error. The true in that failure marks a closed channel;
// the other failures made here carry false.
template <typename T>
std::expected<T, DialogFailure> await_answer(std::future<T>& future) {
    try {
        return future.get();
    } catch (const std::future_error&) {
        return std::unexpected(DialogFailure{true, "the dialog's answer channel closed without an answer"});
    }
}

// Owned by the "response" connection and dropped with the dialog.
template <typename Channel>
struct Answer {
    // Has to be the last owner of the promise once the dialog is shown: a further copy held
    // elsewhere would keep a waiting thread blocked after the dialog is gone.
    std::shared_ptr<Channel> channel;
    bool sent = false;
};

// Runs when GLib finalises the closure of the "response" handler, which is after a handler that is
// still running has returned. The answer therefore stays valid to the end of on_message_response,
// even though that function destroys the dialog.
template <typename Channel>
void free_answer(gpointer data, GClosure*) {
    delete static_cast<Answer<Channel>*>(data);
}

void on_message_response(GtkDialog* dialog, gint response, gpointer data) {
    auto* answer = static_cast<Answer<ChoiceChannel>*>(data);
    // A promise takes one value and throws on a second, so a repeated response must not reach
    // set_value.
    if (!answer->sent) {
        answer->sent = true;
        // GTK's own response ids are negative, so they cannot be mistaken for a button: closing
        // the window gives GTK_RESPONSE_DELETE_EVENT, which is -4, and ends up as dismissed.
        DialogChoice choice = response == kFirstButtonResponse    ? DialogChoice::first_button
                              : response == kSecondButtonResponse ? DialogChoice::second_button
                                                                  : DialogChoice::dismissed;
        answer->channel->set_value(choice);
    }
    // Must come after the answer is set, because destroying the dialog runs on_message_destroy at
    // once. In the opposite order that handler would reset the channel, and set_value would go
    // through a null pointer.
    gtk_widget_destroy(GTK_WIDGET(dialog));
}

// A dialog destroyed before it answered (its owner closed, the program ending) breaks the channel,
// so the waiting thread learns that no answer will come.
void on_message_destroy(GtkWidget*, gpointer data) {
    auto* answer = static_cast<Answer<ChoiceChannel>*>(data);
    if (!answer->sent) answer->channel.reset();
}

void show_message_dialog(const MessageDialogRequest& request, std::shared_ptr<ChoiceChannel> channel) {
    // Without an owner window the flags are 0, since being modal to a parent and closing along
    // with it both need one.
    GtkWindow* owner = window_by_label(request.owner_window_label);
    GtkDialogFlags flags = owner != nullptr
                               ? GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT)
                               : GtkDialogFlags(0);
    // "%s" keeps page text from being read as a format; the message is plain text, not markup.
    GtkWidget* dialog =
        gtk_message_dialog_new(owner, flags, GTK_MESSAGE_INFO, GTK_BUTTONS_NONE, "%s", request.body.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), request.title.c_str());
    // Buttons made from plain labels: an underscore in a page's label is not a mnemonic.
    const int responses[] = {kFirstButtonResponse, kSecondButtonResponse};
    // Buttons take their ids by position, the first 1 and the second 2. A third button would need
    // a further entry in responses and its own case in on_message_response.
    for (std::size_t i = 0; i < request.buttons.size(); ++i) {
        GtkWidget* button = gtk_button_new_with_label(request.buttons[i].c_str());
        gtk_widget_set_can_default(button, TRUE);
        gtk_widget_show(button);
        gtk_dialog_add_action_widget(GTK_DIALOG(dialog), button, responses[i]);
    }
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), kFirstButtonResponse);
    auto* answer = new Answer<ChoiceChannel>{std::move(channel)};
    // Both handlers share one Answer, but only this connection frees it. Giving the "destroy"
    // connection below a free function as well would delete it twice.
    g_signal_connect_data(dialog, "response", G_CALLBACK(on_message_response), answer,
                          free_answer<ChoiceChannel>, GConnectFlags(0));
    g_signal_connect(dialog, "destroy", G_CALLBACK(on_message_destroy), answer);
    gtk_widget_show(dialog);
}

// One handler serves saving and opening. It keeps three results apart: a path, an empty optional
// when the user cancelled, and a failure when the chosen place has no local path, for which
// g_file_get_path returns null.
void on_file_response(GtkNativeDialog* chooser, gint response, gpointer data) {
    // Our reference kept the dialog alive while it was shown; signal emission holds its own.
    auto ours = adopt(chooser);
    auto* answer = static_cast<Answer<PathChannel>*>(data);
    if (!answer->sent) {
        answer->sent = true;
        PathAnswer result = std::optional<fs::path>();
        if (response == GTK_RESPONSE_ACCEPT) {
            auto file = adopt(gtk_file_chooser_get_file(GTK_FILE_CHOOSER(chooser)));
            GCharPtr path(file ? g_file_get_path(file.get()) : nullptr);
            if (path) {
                result = std::optional<fs::path>(fs::path(path.get()));
            } else {
                result = std::unexpected(DialogFailure{false, "the chosen location is not a local file"});
            }
        }
        answer->channel->set_value(std::move(result));
    }
}

void show_file_dialog(GtkFileChooserAction action, const std::string& default_name,
                      const std::vector<DialogFilter>& filters, std::shared_ptr<PathChannel> channel) {
    // The null arguments mean no title, no parent window and GTK's default button labels. A native
    // chooser is not a widget that GTK keeps alive by itself, so the reference from this call is
    // left standing until on_file_response adopts it.
    GtkFileChooserNative* chooser = gtk_file_chooser_native_new(nullptr, nullptr, action, nullptr, nullptr);
    // GTK allows a suggested name for save choosers only, so default_name is ignored when opening.
    if (action == GTK_FILE_CHOOSER_ACTION_SAVE) {
        gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), default_name.c_str());
    }
    for (const auto& filter : filters) {
        GtkFileFilter* gtk_filter = gtk_file_filter_new();
        gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
        for (const auto& extension : filter.extensions) {
            // Extensions are expected without their dot: "png" gives "*.png", whereas ".png" would
            // give "*..png". With an empty filter list the chooser gets no filter at all.
            gtk_file_filter_add_pattern(gtk_filter, ("*." + extension).c_str());
        }
        gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), gtk_filter);
    }
    g_signal_connect_data(chooser, "response", G_CALLBACK(on_file_response),
                          new Answer<PathChannel>{std::move(channel)}, free_answer<PathChannel>,
                          GConnectFlags(0));
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

// Must be called off the GTK thread, and returns a failure at once otherwise. The request is
// copied into the posted function, so the dialog does not depend on the caller's object. If that
// function is discarded without running, the promise goes with it and the wait still ends.
std::expected<DialogChoice, DialogFailure> ask_confirmation(const MessageDialogRequest& request) {
    if (on_gtk_thread()) return std::unexpected(cannot_wait());
    auto channel = std::make_shared<ChoiceChannel>();
    auto future = channel->get_future();
    // The channel moves to the GTK thread: only the dialog may keep it alive.
    post_to_main([request, channel = std::move(channel)]() mutable {
        show_message_dialog(request, std::move(channel));
    });
    return await_answer(future);
}

PathAnswer choose_path(GtkFileChooserAction action, const std::string& default_name,
                       const std::vector<DialogFilter>& filters) {
    if (on_gtk_thread()) return std::unexpected(cannot_wait());
    auto channel = std::make_shared<PathChannel>();
    auto future = channel->get_future();
    post_to_main([action, default_name, filters, channel = std::move(channel)]() mutable {
        show_file_dialog(action, default_name, filters, std::move(channel));
    });
    // Two results are nested here: the outer one says whether an answer came at all, the inner one
    // is what the dialog reported. Both kinds of failure are merged into the one PathAnswer.
    auto answer = await_answer(future);
    if (!answer) return std::unexpected(answer.error());
    return *answer;
}

// Null means no filters and gives an empty list; otherwise one malformed entry rejects the whole
// list. {"name":"Images","extensions":["png","jpg"]} becomes one filter with two extensions. An
// empty extension list is accepted.
std::expected<std::vector<DialogFilter>, std::string> read_open_filters(const nlohmann::json& filters) {
    std::vector<DialogFilter> result;
    if (filters.is_null()) return result;
    if (!filters.is_array()) return std::unexpected(std::string("filters must be a list"));
    for (const auto& filter : filters) {
        if (!filter.is_object() || !filter.contains("name") || !filter["name"].is_string() ||
            !filter.contains("extensions") || !filter["extensions"].is_array()) {
            return std::unexpected(std::string("each filter needs a name and a list of extensions"));
        }
        DialogFilter read{filter["name"].get<std::string>(), {}};
        for (const auto& extension : filter["extensions"]) {
            if (!extension.is_string()) return std::unexpected(std::string("extensions must be texts"));
            read.extensions.push_back(extension.get<std::string>());
        }
        result.push_back(std::move(read));
    }
    return result;
}

// "plugin:dialog|open" {multiple, directory, filters} (also accepted under "options"): the path of one
// existing file, or null when cancelled. The dialog blocks its caller, so it waits on a worker.
void open_dialog_command(ServiceCall&& call) {
    // A reference into call.args, not a copy, so the arguments must stay in place while it is
    // read. An "options" entry that is not an object is passed over and the arguments themselves
    // are used.
    const nlohmann::json& options =
        call.args.contains("options") && call.args["options"].is_object() ? call.args["options"] : call.args;
    // Just the JSON value true counts, not 1 or "true". The contains test has to come first,
    // because reading a missing key from a const object is undefined in this JSON library.
    auto flag_set = [&](const char* key) { return options.contains(key) && options[key] == true; };
    if (flag_set("multiple") || flag_set("directory")) {
        call.reply(reject_text(call.key + " opens one file only"));
        return;
    }
    auto filters = read_open_filters(options.contains("filters") ? options["filters"] : nlohmann::json());
    if (!filters) {
        call.reply(reject_text(call.key + ": " + filters.error()));
        return;
    }
    auto choose = call.app.app.choose_open_path;
    if (!choose) {
        call.reply(reject_text(not_available_text(call.key)));
        return;
    }
    // The task takes the chooser, the filters and the reply by value and leaves out call.app and
    // the window, so it does not rely on the call, which is gone by the time the user answers. The
    // reply may be used from the worker because it posts its result back to the main thread.
    spawn_task([choose, filters = std::move(*filters), reply = std::move(call.reply)] {
        auto answer = choose(filters);
        if (!answer) {
            reply(reject_text(answer.error().text));
        } else if (!answer->has_value()) {
            reply(resolve(nullptr));
        } else {
            reply(resolve(answer->value().string()));
        }
    });
}

}  // namespace

// Here the GTK thread itself may wait: gtk_dialog_run spins a nested loop until there is a
// response, so no promise is involved. It leaves the dialog in existence, hence the explicit
// destroy. GTK must be initialised beforehand.
void show_startup_error(const std::string& title, const std::string& text) {
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                               GTK_BUTTONS_CLOSE, "%s", text.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
    gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
}

// The two path members differ only in the action they fix. Opening passes an empty name, which
// show_file_dialog does not use for that action.
void attach_dialog_services(kestrow::AppHandle& app) {
    register_service_command("plugin:dialog|open", open_dialog_command);
    app.ask_confirmation = ask_confirmation;
    app.choose_save_path = [](const std::string& default_name, const std::vector<DialogFilter>& filters) {
        return choose_path(GTK_FILE_CHOOSER_ACTION_SAVE, default_name, filters);
    };
    app.choose_open_path = [](const std::vector<DialogFilter>& filters) {
        return choose_path(GTK_FILE_CHOOSER_ACTION_OPEN, std::string(), filters);
    };
}

}  // namespace kestrow::shell
