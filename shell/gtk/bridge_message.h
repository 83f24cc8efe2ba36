#pragma once
// The messages of the script bridge between a page and the program, as plain
// data: what a page posts, and the envelope its reply travels in. No GTK here.
//
// A page posts the JSON text of {"kind": "command" | "shell", "name": TEXT, "args": OBJECT}.
// Shell operations are the event subscriptions: SHELL_EVENT_LISTEN with
// {"event": TEXT, "id": INTEGER}, SHELL_EVENT_UNLISTEN with {"id": INTEGER};
// the id is chosen by the page's bridge script and names one subscription.
#include <cstdint>
#include <string>
#include <string_view>

#include "permissions.h"
#include "shell.h"

namespace quorvane {

struct BridgeCall {
    PageCall::Kind kind = PageCall::Kind::Command;
    std::string name;
    Json args = Json::object();
};

// The JSON text of one posted message, read within the bounds of
// read_page_message. Anything that is not a well-formed call is refused with
// a text that says what is wrong.
Result<BridgeCall> parse_bridge_message(std::string_view json_text);

struct EventSubscription {
    std::int64_t id = 0;
    std::string event;
};

Result<EventSubscription> parse_listen_args(const Json& args);
Result<std::int64_t> parse_unlisten_args(const Json& args);

// {"ok": value} or {"err": text}: the bridge script fulfils with the value
// and rejects with the text itself.
std::string reply_envelope(const Result<Json>& result);

// A value as JSON text; a string that is not UTF-8 has its bad bytes replaced
// instead of failing.
std::string json_text(const Json& value);

}  // namespace quorvane
