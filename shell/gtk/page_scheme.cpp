/*
 * Serves the program's pages to WebKit through a custom URI scheme. register_page_scheme installs
 * answer as the scheme's handler, with the AppContext as its data. answer checks the URI and gets
 * the page from serve_page, and finish wraps the body in a response with its status, content type
 * and headers.
 */
#include "page_scheme.h"

#include <string>

#include "app_uri.h"
#include "pages.h"

namespace quorvane {
namespace {

// Frees the heap string that finish hands to GBytes, once the last reference to the bytes is
// dropped.
void free_body(gpointer body) { delete static_cast<std::string*>(body); }

void finish(WebKitURISchemeRequest* request, PageResponse page) {
    // The body is moved onto the heap so that the stream reads it in place, without a copy, for as
    // long as WebKit needs it.
    auto* body = new std::string(std::move(page.body));
    GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(), free_body, body);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
    webkit_uri_scheme_response_set_status(response, static_cast<guint>(page.status), nullptr);
    if (!page.content_type.empty()) webkit_uri_scheme_response_set_content_type(response, page.content_type.c_str());

    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    if (!page.content_type.empty()) soup_message_headers_replace(headers, "Content-Type", page.content_type.c_str());
    if (!page.content_security_policy.empty())
        soup_message_headers_replace(headers, "Content-Security-Policy", page.content_security_policy.c_str());
    // Every load draws new nonces; an old copy would carry stale ones.
    soup_message_headers_replace(headers, "Cache-Control", "no-store");
    // The Content-Type is set both on the response and as a header.
    webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers

    webkit_uri_scheme_request_finish_with_response(request, response);
    // These drop this function's own references to the response, the stream and the bytes.
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

void answer(WebKitURISchemeRequest* request, gpointer data) {
    const auto& context = *static_cast<const AppContext*>(data);
    const std::string_view policy = context.config.security.content_security_policy;
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    // A null URI or one outside the application origin gets 404 with an empty body, still carrying
    // the policy header.
    if (!uri || !is_app_uri(uri)) {
        finish(request, PageResponse{404, {}, "text/plain; charset=utf-8", std::string(policy)});
        return;
    }
    const char* path = webkit_uri_scheme_request_get_path(request);
    finish(request, serve_page(context.pages, path ? path : "", policy));
}

}  // namespace

void register_page_scheme(WebKitWebContext* web_context, const AppContext& context) {
    const std::string scheme(app_scheme());
    // The data pointer is a plain gpointer, so const is cast away; answer reads it back as const.
    // No destroy function is given, so nothing frees the context.
    webkit_web_context_register_uri_scheme(web_context, scheme.c_str(), answer, const_cast<AppContext*>(&context),
                                           nullptr);
}

}  // namespace quorvane
