#pragma once
// Addresses of the application's own origin (APP_ORIGIN): the pages' URIs and
// the origin test that decides what a web view may show and who may call.
#include <string>
#include <string_view>

namespace quorvane {

// The URI scheme the pages are served under, e.g. "quorvane".
std::string_view app_scheme();

// "SCHEME://HOST[:PORT]" of an absolute URI, scheme and host in lower case,
// without user information; "" for a URI without an authority (about:blank,
// data:...) or one that is not a URI at all.
std::string uri_origin(std::string_view uri);

bool is_app_uri(std::string_view uri);

// The URI of an application-relative page address, e.g. "picker-window/index.html"
// -> "quorvane://localhost/picker-window/index.html".
std::string app_page_uri(std::string_view page);

}  // namespace quorvane
