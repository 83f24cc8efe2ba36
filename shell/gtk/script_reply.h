#pragma once
// The answer to one script message of a page, which the program may give
// later and from any thread.
#include <functional>
#include <memory>
#include <string>

#include <webkit2/webkit2.h>

#include "shell.h"

namespace quorvane {

// A responder for `reply` (a message received in the JavaScript context `js`).
// The first result given counts and later ones are ignored; it is handed to
// the page on the event loop (the default main context), and dropped there
// when `page` has gone by then (its window was destroyed). A responder that
// is dropped without an answer rejects the call with a text naming
// `call_name`. Takes references of its own on `reply` and `js`.
std::function<void(Result<Json>)> make_script_responder(WebKitScriptMessageReply* reply, JSCContext* js,
                                                        std::weak_ptr<const void> page, std::string call_name);

}  // namespace quorvane
