#pragma once
// The command bridge between page script and the host.
//
// Page side (document start, top frame, app origin only): window.__KESTROW_IPC__ with
//   invoke(command, args) -> Promise: resolves with the reply value, rejects with the error value
//     exactly as the host sent it (a JSON string, or an object with a snake_case "kind");
//   listen(event, handler) -> Promise<unlisten function>: host events by name.
// The page world talks to a relay in an isolated script world through DOM events; only the relay,
// which exists in the top frame of the app origin alone, can reach the message handler. Every
// message is checked for its window, frame and origin, then against the capability set, then
// dispatched: own commands to the dispatcher, "plugin:<service>|<command>" keys to the services.
// Each message gets exactly one reply, sent on the main thread as the envelope {"ok": v} or {"err": e}.

#include <webkit2/webkit2.h>

namespace kestrow::shell {

struct WebWindow;

inline constexpr const char* kBridgeWorld = "kestrow-bridge";
inline constexpr const char* kBridgeHandler = "kestrow";
inline constexpr const char* kEchoHandler = "kestrowEcho";

// Adds the user scripts and the message handler(s) to the window's content manager.
void install_bridge(WebWindow& w, bool echo_handler);

}  // namespace kestrow::shell
