#pragma once
// The page side of the script bridge: the script injected into every
// window's top frame at document start, which defines window.quorvane before
// the page's own scripts run, and the fixed function through which the
// program hands it an event.
namespace quorvane {

// The script-message handler the bridge script posts to (with a reply).
inline constexpr const char* BRIDGE_HANDLER_NAME = "quorvane";

// window.quorvane: invoke(command, args) and listen(event, handler); see bridge_message.h
// for the messages it posts.
extern const char* const BRIDGE_SCRIPT;

// A function body called with the string arguments `event` (the name) and
// `payload` (the payload's JSON text).
extern const char* const EVENT_DELIVERY_BODY;

}  // namespace quorvane
