#pragma once
// Serving the program's pages to the web views under the application's own
// origin (APP_ORIGIN), from memory.
#include <webkit2/webkit2.h>

#include "app_context.h"

namespace quorvane {

// Every request of the scheme gets serve_page's answer, with its status,
// content type and Content-Security-Policy header; a request for another
// host (or port) than the application origin's gets 404 with no body.
// `context` must outlive `web_context`'s use of the scheme.
void register_page_scheme(WebKitWebContext* web_context, const AppContext& context);

}  // namespace quorvane
