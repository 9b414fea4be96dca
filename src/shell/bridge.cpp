/*
 * Carries calls from page script to host commands and brings the answers back. install_bridge puts
 * two scripts and a message handler on a window's content manager. The page script numbers a call
 * and fires a DOM event; the relay strips the number, puts its origin in front and posts the text,
 * which arrives in on_message. There it is parsed, authorised and handed to a service or to the
 * invoke hook, along with a copy of the callback from reply_once. That callback builds the
 * envelope on the calling thread and has send_envelope deliver it on the main thread; the relay
 * then restores the number, so the right promise settles.
 */
#include "shell/bridge.h"

#include <fmt/format.h>

#include <atomic>
#include <memory>
#include <string>

#include "app/capabilities.h"
#include "app/json_reader.h"
#include "shell/application.h"
#include "shell/gobject_ptr.h"
#include "shell/heap_trim.h"
#include "shell/main_thread.h"
#include "shell/schemes.h"
#include "shell/services.h"
#include "shell/web_window.h"

namespace kestrow::shell {

namespace {

// Runs in the page's own world. Kept small: it is injected into every load of the app origin.
constexpr const char* kPageScript = R"JS((() => {
  if (window.__KESTROW_IPC__ || window !== window.top) return;
  let nextId = 1;
  const pending = new Map();
  const handlers = new Map();
  // Calls reuse one event object, so the relay's world keeps one wrapper for it instead of
  // making one per call; a call made while it is still being dispatched (phase not 0) gets its own.
  const callEvent = new CustomEvent("kestrow:ipc-call");
  addEventListener("kestrow:ipc-reply", (e) => {
    const s = e.detail;
    if (typeof s !== "string") return;
    const nl = s.indexOf("\n");
    const id = Number(s.slice(0, nl));
    const call = pending.get(id);
    if (!call) return;
    pending.delete(id);
    let envelope;
    try { envelope = JSON.parse(s.slice(nl + 1)); } catch (_) { call.reject("malformed reply from the host"); return; }
    if (Object.prototype.hasOwnProperty.call(envelope, "ok")) call.resolve(envelope.ok); else call.reject(envelope.err);
  });
  addEventListener("kestrow:ipc-event", (e) => {
    if (typeof e.detail !== "string") return;
    let message;
    try { message = JSON.parse(e.detail); } catch (_) { return; }
    for (const [id, h] of handlers) {
      if (h.event === message.event) {
        try { h.handler(message.payload); } catch (err) { setTimeout(() => { throw err; }); }
      }
    }
  });
  function invoke(command, args) {
    return new Promise((resolve, reject) => {
      let body;
      try { body = JSON.stringify({ cmd: String(command), args: args === undefined ? {} : args }); }
      catch (err) { reject(String(err)); return; }
      const id = nextId++;
      pending.set(id, { resolve, reject });
      const event = callEvent.eventPhase === 0 ? callEvent : new CustomEvent("kestrow:ipc-call");
      event.initCustomEvent("kestrow:ipc-call", false, false, id + "\n" + body);
      dispatchEvent(event);
    });
  }
  async function listen(event, handler) {
    const id = nextId++;
    handlers.set(id, { event: String(event), handler });
    try { await invoke("plugin:event|listen", { event: String(event), handler: id }); }
    catch (err) { handlers.delete(id); throw err; }
    return () => {
      if (!handlers.delete(id)) return;
      invoke("plugin:event|unlisten", { event: String(event), eventId: id }).catch(() => {});
    };
  }
  // A page kept in the back-forward cache would never see the replies of calls made before it was
  // left: fail them, so no promise waits for ever.
  addEventListener("pagehide", () => {
    for (const call of pending.values()) call.reject("the page was left before the host replied");
    pending.clear();
  });
  Object.defineProperty(window, "__KESTROW_IPC__", {
    value: Object.freeze({ invoke, listen }), writable: false, configurable: false, enumerable: false,
  });
  // The opener takes over links that would open a new window; the address is checked by the host.
  addEventListener("click", (e) => {
    if (e.defaultPrevented || e.button !== 0 || e.metaKey || e.altKey) return;
    const a = e.target instanceof Element ? e.target.closest("a[href]") : null;
    if (!a) return;
    if (a.target !== "_blank" && !e.ctrlKey && !e.shiftKey) return;
    let url;
    try { url = new URL(a.href, location.href); } catch (_) { return; }
    if (!["http:", "https:", "mailto:", "tel:"].includes(url.protocol)) return;
    e.preventDefault();
    invoke("plugin:opener|open_url", { url: url.href }).catch(() => {});
  });
})();)JS";

// Runs in the isolated world of the top frame only: the one holder of the message handler. The
// size limit is kMaxMessageBytes.
constexpr const char* kRelayScript = R"JS((() => {
  if (window !== window.top) return;
  const handler = window.webkit.messageHandlers.kestrow;
  const origin = location.origin;
  // Replies reuse one event object, as the page's calls do.
  const replyEvent = new CustomEvent("kestrow:ipc-reply");
  const send = (detail) => {
    const event = replyEvent.eventPhase === 0 ? replyEvent : new CustomEvent("kestrow:ipc-reply");
    event.initCustomEvent("kestrow:ipc-reply", false, false, detail);
    dispatchEvent(event);
  };
  addEventListener("kestrow:ipc-call", (e) => {
    const s = e.detail;
    if (typeof s !== "string") return;
    const nl = s.indexOf("\n");
    const id = s.slice(0, nl);
    const answer = (reply) => send(id + "\n" + reply);
    // Every UTF-16 unit is at least one byte, so a longer text is refused by the host anyway.
    if (s.length > 67108864) {
      answer(JSON.stringify({ err: "malformed bridge message: the message is larger than 67108864 bytes" }));
      return;
    }
    handler.postMessage(origin + "\n" + s.slice(nl + 1)).then(answer,
      (err) => answer(JSON.stringify({ err: String((err && err.message) || err) })));
  });
  window.__kestrowEmit = (json) => dispatchEvent(new CustomEvent("kestrow:ipc-event", { detail: json }));
})();)JS";

// Plain pointers, so the struct can be copied into callbacks without touching the counts. Each
// stands for one reference taken in reply_once and given back in send_envelope; sending the same
// pair twice would release both twice.
struct PendingReply {
    WebKitScriptMessageReply* reply;
    JSCContext* js;
};

// The reply's text wrapped in place: the one copy a large answer costs is made by the thread that
// answered, not by the main loop.
std::string envelope_of(JsonReply reply) {
    // The JSON is spliced in as it stands, so it must already be one complete value: ok with 42
    // becomes {"ok":42}, and a failure with "no" in quotes becomes {"err":"no"}. The page script
    // tells the two apart by the presence of the "ok" key, so an answer of null still resolves.
    std::string envelope = std::move(reply.json);
    envelope.insert(0, reply.ok ? "{\"ok\":" : "{\"err\":");
    envelope += '}';
    return envelope;
}

// The script string is made from the bytes with their length: several times quicker for a large
// answer than from a C string, which the main loop would otherwise spend tens of milliseconds on.
void send_envelope(PendingReply pending, std::string envelope) {
    // Takes over the context reference from reply_once and drops it on return. The context has to
    // live until the string value has been made in it and handed to WebKit.
    auto js = adopt(pending.js);
    // The bytes own the text, however long the script engine keeps them.
    GBytesPtr bytes = bytes_taking(std::move(envelope));
    auto value = adopt(jsc_value_new_string_from_bytes(js.get(), bytes.get()));
    webkit_script_message_reply_return_value(pending.reply, value.get());
    webkit_script_message_reply_unref(pending.reply);
}

// Exactly one reply, always on the main thread.
std::function<void(JsonReply)> reply_once(WebKitScriptMessageReply* reply, JSCContext* js) {
    // WebKit lends both objects for the length of the signal handler, while a command may answer
    // long after on_message has returned. Own references keep the reply and its script context
    // usable until then.
    PendingReply pending{webkit_script_message_reply_ref(reply), JSC_CONTEXT(g_object_ref(js))};
    // Shared by all copies of the callback: on_message keeps one and the command gets another, and
    // both must see the same flag.
    auto sent = std::make_shared<std::atomic<bool>>(false);
    // Taken when the callback is made, not when it is called. reply_once must therefore run on the
    // main thread, as it does inside the signal handler; made elsewhere, it would take that thread
    // for the main one.
    GThread* main = g_thread_self();
    return [pending, sent, main](JsonReply r) {
        // exchange returns the previous value, so the first caller reads false and goes on, and a
        // later or simultaneous one reads true and leaves. Without it a second answer would use
        // references that are already released.
        if (sent->exchange(true)) return;
        std::string envelope = envelope_of(std::move(r));
        if (g_thread_self() == main) {
            send_envelope(pending, std::move(envelope));
        } else {
            // Script values belong to the main thread, so another thread passes on finished text
            // alone. The lambda is mutable so that the envelope can be moved out again instead of
            // copied.
            post_to_main([pending, envelope = std::move(envelope)]() mutable {
                send_envelope(pending, std::move(envelope));
            });
        }
    };
}

bool origin_is_app(const char* uri) {
    if (uri == nullptr) return false;
    std::string_view u = uri;
    std::string_view origin = kAppOrigin;
    return u.starts_with(origin) && u.size() > origin.size() && u[origin.size()] == '/';
}

// Expects the relay's text: the origin, a newline, then an object such as
// {"cmd":"save","args":{"id":7}}. The refusals run from the cheapest check to the command itself,
// and each one answers through respond before returning, so the page's promise is rejected instead
// of left pending.
gboolean on_message(WebKitUserContentManager* content, JSCValue* value, WebKitScriptMessageReply* reply,
                    gpointer) {
    WebWindow* w = web_window_by_content(content);
    auto respond = reply_once(reply, jsc_value_get_context(value));
    if (w == nullptr || !jsc_value_is_string(value)) {
        respond(reject_text("the bridge accepts text messages from a known window only"));
        return TRUE;
    }
    // Owns the characters that message and origin point into, so it must stay in scope for as long
    // as either view is used.
    GCharPtr text(jsc_value_to_string(value));
    std::string_view message = text.get();
    auto nl = message.find('\n');
    // Without a newline both parts stay empty: the origin then matches nothing and there is no
    // JSON to read.
    std::string_view origin = nl == std::string_view::npos ? std::string_view{} : message.substr(0, nl);
    auto read = read_json_tracking_duplicates(nl == std::string_view::npos ? std::string_view{}
                                                                           : message.substr(nl + 1));
    if (!read) {
        respond(reject_text("malformed bridge message: " + read.error()));
        return TRUE;
    }
    if (!read->value.is_object() || !read->value.contains("cmd") || !read->value["cmd"].is_string()) {
        respond(reject_text("malformed bridge message"));
        return TRUE;
    }
    std::string key = read->value["cmd"].get<std::string>();
    // Local means: the relay's own origin and the view's current page are both the app origin.
    bool local = origin == kAppOrigin && origin_is_app(webkit_web_view_get_uri(w->view));
    Application& app = *w->app;
    // Authorisation comes before the arguments are looked at and before any handler runs, so a
    // refused command has no effect. What it returns on success is passed on to services in the
    // ServiceCall below.
    auto allowed = authorise(app.context.capabilities, w->label, local, key);
    if (!allowed) {
        respond(reject_text(allowed.error()));
        return TRUE;
    }
    // A missing "args" counts as an empty object, while an explicit null is kept as null. The
    // value is moved out of read, so "cmd" had to be copied into key first.
    nlohmann::json args =
        read->value.contains("args") ? std::move(read->value["args"]) : nlohmann::json::object();
    std::vector<std::string> too_deep = pointers_below(read->too_deep, "/args");
    // The prefix alone picks the route. A service call is refused here if its arguments nest too
    // deeply; an own command instead carries the too-deep and duplicate pointers along in the
    // Invocation, leaving the decision to the side that handles it.
    if (key.starts_with("plugin:")) {
        if (!too_deep.empty()) {
            respond(reject_text(fmt::format("invalid args for command `{}`: {}", key, too_deep_reason())));
            return TRUE;
        }
        ServiceCall call{app, *w, key, std::move(args), std::move(*allowed), respond};
        dispatch_service(std::move(call));
        return TRUE;
    }
    Invocation invocation;
    invocation.command = key;
    invocation.args = std::move(args);
    invocation.duplicates = duplicates_below(read->duplicates, "/args");
    invocation.too_deep = std::move(too_deep);
    invocation.context = app.command_context(w->label);
    invocation.reply = respond;
    // False means that no command has this name. respond is still usable because the Invocation
    // received a copy, and the shared flag drops this text should that copy have answered already.
    if (!app.hooks.invoke_handler(std::move(invocation))) {
        respond(reject_text(fmt::format("command {} not found", key)));
    }
    // TRUE tells WebKit that the message is taken, even when the answer is still to come from
    // another thread through the reference held by reply_once.
    return TRUE;
}

// Hands the received value straight back, with no parsing, authorisation or envelope. It answers
// before returning, so it needs no reference of its own to the reply.
gboolean on_echo(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer) {
    webkit_script_message_reply_return_value(reply, value);
    return TRUE;
}

}  // namespace

void install_bridge(WebWindow& w, bool echo_handler) {
    // Ends with a null pointer, as WebKit expects of such lists. Passing null in place of the list
    // would inject the scripts into every page, not just those of the app.
    const char* allow[] = {"kestrow://app/*", nullptr};
    WebKitUserScript* page =
        webkit_user_script_new(kPageScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
    WebKitUserScript* relay = webkit_user_script_new_for_world(
        kRelayScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
        kBridgeWorld, allow, nullptr);
    // The relay must exist before the page's script can call it.
    webkit_user_content_manager_add_script(w.content, relay);
    webkit_user_content_manager_add_script(w.content, page);
    // The content manager holds its own references to the scripts once they are added, so the ones
    // from creation can go.
    webkit_user_script_unref(relay);
    webkit_user_script_unref(page);
    webkit_user_content_manager_register_script_message_handler_with_reply(w.content, kBridgeHandler,
                                                                           kBridgeWorld);
    // The part after the double colon is the handler name and must match kBridgeHandler. If one is
    // renamed without the other, messages reach no handler here and calls from the page go
    // unanswered.
    g_signal_connect(w.content, "script-message-with-reply-received::kestrow", G_CALLBACK(on_message),
                     nullptr);
    if (echo_handler) {
        // A null world means the page's own one, so page script can post to this handler directly,
        // without the relay.
        webkit_user_content_manager_register_script_message_handler_with_reply(w.content, kEchoHandler,
                                                                               nullptr);
        g_signal_connect(w.content, "script-message-with-reply-received::kestrowEcho", G_CALLBACK(on_echo),
                         nullptr);
    }
}

}  // namespace kestrow::shell
