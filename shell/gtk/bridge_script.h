#pragma once
// The page side of the script bridge: the scripts injected into every
// window's top frame at document start, one defining window.quorvane before
// the page's own scripts run, one relaying its calls to the program from a
// script world of its own; and the fixed function through which the program
// hands the page an event.
namespace quorvane {

// The script-message handler the relay posts to (with a reply), which exists
// only in the isolated script world BRIDGE_WORLD.
inline constexpr const char* BRIDGE_HANDLER_NAME = "quorvane";
inline constexpr const char* BRIDGE_WORLD = "quorvane-bridge";

// window.quorvane in the page's own world: invoke(command, args) and
// listen(event, handler); see bridge_message.h for the messages it posts.
extern const char* const BRIDGE_SCRIPT;

// In BRIDGE_WORLD: takes the bridge script's calls from the top window and
// posts each as {origin, top, text} (see posted_message.h) to the handler.
extern const char* const BRIDGE_RELAY_SCRIPT;

// A function body called with the string arguments `event` (the name) and
// `payload` (the payload's JSON text).
extern const char* const EVENT_DELIVERY_BODY;

}  // namespace quorvane
