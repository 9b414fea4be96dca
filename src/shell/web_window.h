#pragma once
// Shell-internal: a window with its web view, as the bridge and the services see it.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace kestrow::shell {

struct Application;

struct WebWindow {
    Application* app = nullptr;
    std::string label;
    GtkWindow* window = nullptr;
    WebKitWebView* view = nullptr;
    WebKitUserContentManager* content = nullptr;
    // Event name -> handler ids the current page listens with. Cleared when a new page commits.
    std::map<std::string, std::set<std::uint64_t>> listeners;
};

WebWindow* web_window_by_label(const std::string& label);
WebWindow* web_window_by_content(WebKitUserContentManager* content);
std::vector<WebWindow*> all_web_windows();

// Sends a host event to the page of `w` (to the listeners of `event` there).
void emit_to_page(WebWindow& w, const std::string& event, const std::string& payload_json);
bool page_listens(const WebWindow& w, const std::string& event);

// Closes the window for good: saves its state and destroys it.
void destroy_web_window(WebWindow& w);

}  // namespace kestrow::shell
