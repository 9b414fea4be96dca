// The dialog service under Xvfb: a worker thread asks, the test answers the real GTK dialog by its
// response id, and the answer crosses back through the one-shot channel.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <thread>

#include "shell/application.h"
#include "shell/dialogs.h"
#include "shell/services.h"
#include "shell/web_window.h"
#include "shell/windows.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Exercises blocking dialog calls the way the application makes them: a worker thread asks and
// waits, while the test thread plays the GTK main loop. The test pumps the loop until the dialog
// shows up among the visible toplevels, inspects it, sends a response, and pumps again until the
// worker's future is ready. Both rounds of pumping are needed, since the dialog and its answer are
// handled only while the loop runs. This folder, filled in by main before the tests start, holds
// the files the choosers pick.
fs::path g_scratch;

// Runs the GTK loop until the predicate holds or ten seconds pass.
template <typename Predicate>
bool pump_until(Predicate done) {
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!done()) {
        // Giving up with false lets the caller report a failed expectation instead of hanging the
        // test run.
        if (std::chrono::steady_clock::now() > deadline) return false;
        // FALSE keeps the iteration from blocking, so the predicate and the deadline are looked at
        // even when no event arrives. The inner loop empties the queue first.
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// T is one of the small tag types below, because a GTK type is a run-time value and not a C++
// type. Returns the last visible match or null; the widget still belongs to GTK.
template <typename T>
GtkWidget* find_toplevel() {
    GList* all = gtk_window_list_toplevels();
    GtkWidget* found = nullptr;
    for (GList* it = all; it != nullptr; it = it->next) {
        // Hidden windows are skipped, so a dialog counts only once it is on screen.
        if (G_TYPE_CHECK_INSTANCE_TYPE(it->data, T::type()) && gtk_widget_get_visible(GTK_WIDGET(it->data))) {
            found = GTK_WIDGET(it->data);
        }
    }
    // Frees the list alone, not the windows in it.
    g_list_free(all);
    return found;
}
struct MessageDialogType {
    static GType type() { return GTK_TYPE_MESSAGE_DIALOG; }
};
struct FileDialogType {
    static GType type() { return GTK_TYPE_FILE_CHOOSER_DIALOG; }
};

std::string button_label(GtkDialog* dialog, int response) {
    GtkWidget* button = gtk_dialog_get_widget_for_response(dialog, response);
    return button != nullptr ? gtk_button_get_label(GTK_BUTTON(button)) : "<none>";
}

class DialogService : public ::testing::Test {
protected:
    kestrow::AppHandle app;
    // Gives the handle its dialog functions before each test; the tests then call them through
    // `app`.
    void SetUp() override { kestrow::shell::attach_dialog_services(app); }

    // Asks on a worker thread; `answer` runs on the GTK thread once the dialog is up.
    std::expected<kestrow::DialogChoice, kestrow::DialogFailure> ask(
        const kestrow::MessageDialogRequest& request, const std::function<void(GtkDialog*)>& answer) {
        // The worker borrows the request by reference. That holds because this function collects
        // the result before it returns.
        auto result = std::async(std::launch::async, [&] { return app.ask_confirmation(request); });
        GtkWidget* dialog = nullptr;
        // The predicate also stores the widget it finds, so the answer below works on that same
        // dialog.
        EXPECT_TRUE(pump_until([&] { return (dialog = find_toplevel<MessageDialogType>()) != nullptr; }));
        if (dialog != nullptr) answer(GTK_DIALOG(dialog));
        // The response has to travel back to the waiting worker, and the loop must keep running
        // until it has.
        EXPECT_TRUE(pump_until([&] { return result.wait_for(0s) == std::future_status::ready; }));
        return result.get();
    }
};

TEST_F(DialogService, MessageDialogShowsThePagesTextsAndKnowsButtonsByResponseId) {
    GtkWidget* main_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    // Registered under the name the request gives as its parent, so the dialog can be attached to
    // this window. The window itself is never shown.
    kestrow::shell::register_window("main", GTK_WINDOW(main_window));
    kestrow::MessageDialogRequest request{
        "Start fresh?", "Your <b>data</b> moves aside.", {"Keep it", "Keep it"}, "main"};
    auto pressed = ask(request, [&](GtkDialog* dialog) {
        EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(dialog)), "Start fresh?");
        gchar* text = nullptr;
        GtkMessageType type{};
        // Starts as TRUE, so the FALSE expected below must have come from the dialog.
        gboolean markup = TRUE;
        // The text comes back as a new string that the caller frees.
        g_object_get(dialog, "text", &text, "message-type", &type, "use-markup", &markup, nullptr);
        // The tags appear literally: text from the page is shown as it is and not read as markup.
        EXPECT_STREQ(text, "Your <b>data</b> moves aside.");
        EXPECT_EQ(type, GTK_MESSAGE_INFO);
        EXPECT_FALSE(markup);
        g_free(text);
        EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(dialog)), GTK_WINDOW(main_window));
        // Response ids 1 and 2 stand for the first and second button, in the order of the
        // request's labels.
        EXPECT_EQ(button_label(dialog, 1), "Keep it");
        EXPECT_EQ(button_label(dialog, 2), "Keep it");
        // Both labels alike: only the second button's response id accepts.
        gtk_dialog_response(dialog, 2);
    });
    ASSERT_TRUE(pressed);
    EXPECT_EQ(*pressed, kestrow::DialogChoice::second_button);
    gtk_widget_destroy(main_window);
}

TEST_F(DialogService, EnterChoosesTheFirstButtonAndDismissalIsNoButton) {
    kestrow::MessageDialogRequest request{
        "Restore?", "Replace your data.", {"Keep it", "Restore"}, "no-such-window"};
    // No window is registered under the requested name, so the dialog is shown without a parent
    // rather than refused.
    auto enter = ask(request, [](GtkDialog* dialog) {
        EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(dialog)), nullptr);
        EXPECT_EQ(button_label(dialog, 2), "Restore");
        // Activates the dialog's default widget, as pressing Enter does. The default is the first
        // button, here the one that keeps the data.
        gtk_window_activate_default(GTK_WINDOW(dialog));
    });
    ASSERT_TRUE(enter);
    EXPECT_EQ(*enter, kestrow::DialogChoice::first_button);

    // This is the response GTK gives when a dialog is closed without a button. It must stay
    // distinct from the first button, although neither accepts.
    auto escape =
        ask(request, [](GtkDialog* dialog) { gtk_dialog_response(dialog, GTK_RESPONSE_DELETE_EVENT); });
    ASSERT_TRUE(escape);
    EXPECT_EQ(*escape, kestrow::DialogChoice::dismissed);
}

TEST_F(DialogService, ADialogGoneWithoutAnAnswerClosesTheChannel) {
    kestrow::MessageDialogRequest request{"T", "B", {"Keep it", "Go"}, ""};
    // Destroying the dialog without sending a response leaves the worker with nothing to receive;
    // `answer_lost` marks that case.
    auto gone = ask(request, [](GtkDialog* dialog) { gtk_widget_destroy(GTK_WIDGET(dialog)); });
    ASSERT_FALSE(gone);
    EXPECT_TRUE(gone.error().answer_lost);
}

TEST_F(DialogService, WaitingOnTheGtkThreadIsRefused) {
    // Called directly on the thread that would have to run the dialog, so waiting here would block
    // the very loop that delivers the answer. `answer_lost` is false because nothing was asked.
    auto refused = app.ask_confirmation({"T", "B", {"Keep it", "Go"}, ""});
    ASSERT_FALSE(refused);
    EXPECT_FALSE(refused.error().answer_lost);
}

TEST_F(DialogService, SaveDialogProposesTheNameAndFilters) {
    std::vector<kestrow::DialogFilter> filters{{"Markdown", {"md"}}, {"Text", {"txt", "text"}}};
    // One round accepts and one cancels, each with a new dialog and worker.
    for (bool accept : {true, false}) {
        auto result =
            std::async(std::launch::async, [&] { return app.choose_save_path("notes.md", filters); });
        GtkWidget* dialog = nullptr;
        ASSERT_TRUE(pump_until([&] { return (dialog = find_toplevel<FileDialogType>()) != nullptr; }));
        GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
        EXPECT_EQ(gtk_file_chooser_get_action(chooser), GTK_FILE_CHOOSER_ACTION_SAVE);
        gchar* name = gtk_file_chooser_get_current_name(chooser);
        EXPECT_STREQ(name, "notes.md");
        g_free(name);
        // The filters are listed in the order they were added, so the names can be compared as a
        // list. Only the list is freed, not the filters.
        GSList* listed = gtk_file_chooser_list_filters(chooser);
        std::vector<std::string> names;
        for (GSList* it = listed; it != nullptr; it = it->next)
            names.emplace_back(gtk_file_filter_get_name(GTK_FILE_FILTER(it->data)));
        g_slist_free(listed);
        EXPECT_EQ(names, (std::vector<std::string>{"Markdown", "Text"}));
        if (accept) {
            gtk_file_chooser_set_current_folder(chooser, g_scratch.c_str());
            gtk_file_chooser_set_current_name(chooser, "picked.md");
            // Let the chooser load the folder before it is answered.
            auto loaded = std::chrono::steady_clock::now() + 300ms;
            // The predicate is just a timer: the loop runs for 300 ms and the result is not
            // needed.
            pump_until([&] { return std::chrono::steady_clock::now() > loaded; });
        }
        gtk_dialog_response(GTK_DIALOG(dialog), accept ? GTK_RESPONSE_ACCEPT : GTK_RESPONSE_CANCEL);
        ASSERT_TRUE(pump_until([&] { return result.wait_for(0s) == std::future_status::ready; }));
        auto chosen = result.get();
        // Two layers: the outer one says whether the dialog worked, the inner one whether a path
        // was chosen. Cancelling is a success with no path.
        ASSERT_TRUE(chosen);
        if (accept) {
            ASSERT_TRUE(chosen->has_value());
            EXPECT_EQ(**chosen, g_scratch / "picked.md");
        } else {
            EXPECT_FALSE(chosen->has_value());
        }
        // Waits for this dialog to go, or the next round could find it instead of its own.
        pump_until([&] { return find_toplevel<FileDialogType>() == nullptr; });
    }
}

TEST_F(DialogService, OpenDialogReturnsTheChosenFile) {
    // Unlike the save dialog, this one needs a file that already exists to select.
    fs::path existing = g_scratch / "backup.db";
    {
        std::FILE* f = std::fopen(existing.c_str(), "w");
        std::fputs("x", f);
        std::fclose(f);
    }
    auto result = std::async(std::launch::async, [&] { return app.choose_open_path({{"Backups", {"db"}}}); });
    GtkWidget* dialog = nullptr;
    ASSERT_TRUE(pump_until([&] { return (dialog = find_toplevel<FileDialogType>()) != nullptr; }));
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    EXPECT_EQ(gtk_file_chooser_get_action(chooser), GTK_FILE_CHOOSER_ACTION_OPEN);
    EXPECT_FALSE(gtk_file_chooser_get_select_multiple(chooser));
    gtk_file_chooser_set_filename(chooser, existing.c_str());
    // The chooser selects the file only after loading its folder, so the response waits 300 ms
    // while the loop runs.
    auto loaded = std::chrono::steady_clock::now() + 300ms;
    pump_until([&] { return std::chrono::steady_clock::now() > loaded; });
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    ASSERT_TRUE(pump_until([&] { return result.wait_for(0s) == std::future_status::ready; }));
    auto chosen = result.get();
    ASSERT_TRUE(chosen && chosen->has_value());
    EXPECT_EQ(**chosen, existing);
}

// The page reaches the open dialog through the shell's "plugin:dialog|open" command.
TEST_F(DialogService, ThePagesOpenCommandPassesItsFiltersAndAnswersNullWhenCancelled) {
    kestrow::shell::Application application;
    // The shell gets the handle that SetUp connected to the dialogs, so the command opens a real
    // one.
    application.app = app;
    kestrow::shell::WebWindow window;
    auto call = [&](nlohmann::json args) {
        // Shared with the reply callback, which may run long after this lambda has returned.
        auto reply = std::make_shared<std::promise<kestrow::JsonReply>>();
        auto answered = reply->get_future();
        // Called on the GTK thread itself, so it has to return before the dialog is answered; the
        // reply comes through the callback while the loop is pumped.
        kestrow::shell::dispatch_service(
            {application, window, "plugin:dialog|open", std::move(args), {}, [reply](kestrow::JsonReply r) {
                 reply->set_value(std::move(r));
             }});
        return answered;
    };

    // Asking for several files is an error reply, not a dialog that quietly allows one.
    auto refused = call({{"multiple", true}});
    ASSERT_TRUE(pump_until([&] { return refused.wait_for(0s) == std::future_status::ready; }));
    kestrow::JsonReply multiple = refused.get();
    EXPECT_FALSE(multiple.ok);
    // The reply body is JSON text, so the message carries its own quotes.
    EXPECT_EQ(multiple.json, "\"plugin:dialog|open opens one file only\"");

    auto cancelled =
        call({{"multiple", false},
              {"filters", {{{"name", "SQLite database"}, {"extensions", {"db", "sqlite", "sqlite3"}}}}}});
    GtkWidget* dialog = nullptr;
    ASSERT_TRUE(pump_until([&] { return (dialog = find_toplevel<FileDialogType>()) != nullptr; }));
    GSList* listed = gtk_file_chooser_list_filters(GTK_FILE_CHOOSER(dialog));
    // Stops the test here, since the next line reads the first entry.
    ASSERT_NE(listed, nullptr);
    EXPECT_STREQ(gtk_file_filter_get_name(GTK_FILE_FILTER(listed->data)), "SQLite database");
    g_slist_free(listed);
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    ASSERT_TRUE(pump_until([&] { return cancelled.wait_for(0s) == std::future_status::ready; }));
    kestrow::JsonReply answer = cancelled.get();
    EXPECT_TRUE(answer.ok);
    // The page can tell a cancelled dialog from an error: the reply is ok and its value is null.
    EXPECT_EQ(answer.json, "null");
    pump_until([&] { return find_toplevel<FileDialogType>() == nullptr; });
}

}  // namespace

int main(int argc, char** argv) {
    std::string pattern = (fs::temp_directory_path() / "kestrow-dialog-test-XXXXXX").string();
    // mkdtemp writes the final name over the X characters, so it needs a writable buffer ending in
    // a null byte.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr) return 2;
    fs::path root = buffer.data();
    g_scratch = root / "picked";
    fs::create_directories(g_scratch);
    // The file chooser records recent files under these folders.
    ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
    ::setenv("GSETTINGS_BACKEND", "memory", 1);
    // Comes after the environment is set, because GTK and GLib read these variables once they
    // start up. The checking form returns false without a display instead of ending the program.
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "no display: run under xvfb-run\n");
        return 1;
    }
    // Like the running main loop, the test's thread owns the default context for good, so work
    // posted from other threads waits for it instead of running where it was posted.
    g_main_context_acquire(g_main_context_default());
    ::testing::InitGoogleTest(&argc, argv);
    // Kept so that the scratch folder can be removed before the result is returned. The removal
    // uses an error code, so a failure there cannot throw or change the outcome.
    int status = RUN_ALL_TESTS();
    std::error_code ignored;
    fs::remove_all(root, ignored);
    return status;
}
