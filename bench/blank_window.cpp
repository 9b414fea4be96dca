// The baseline of the cold-start benchmark: a bare GTK window with a WebKitGTK view that loads a
// blank page and reports, on standard output, when that page's first frame is drawn.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace {

constexpr const char* kBlankPage =
    "<!doctype html><html><body><script>"
    "requestAnimationFrame(() => requestAnimationFrame(() => console.info('[boot] first screen drawn')));"
    "</script></body></html>";

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Blank");
    gtk_window_set_default_size(GTK_WINDOW(window), 1024, 720);
    GtkWidget* view = webkit_web_view_new();
    WebKitSettings* settings = webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view));
    webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), kBlankPage, "about:blank");
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
