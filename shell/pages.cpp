/*
 * Builds one response per request: it finds the page and picks its content type from the key and
 * text. For .html keys it composes the policy from the configured policy, the page's hashes and
 * its text; a failure becomes a plain-text 500.
 */
#include "pages.h"

#include "content_security_policy.h"
#include "content_type.h"
#include "page_lookup.h"

namespace quorvane {
namespace {

// Error responses also carry the configured policy, so every response this file returns has a
// Content-Security-Policy.
PageResponse server_error(std::string text, std::string_view configured_policy) {
    return {500, std::move(text), "text/plain; charset=utf-8", std::string(configured_policy)};
}

}  // namespace

PageResponse serve_page(const PageSource& pages, std::string_view request_path, std::string_view configured_policy) {
    auto page = find_page(pages, request_path);
    if (!page) return server_error("no page for this address", configured_policy);

    PageResponse response;
    response.content_type = std::string(content_type_for(page->key, page->text));
    if (page->key.ends_with(".html")) {
        const auto hashes = pages.hashes(page->key);
        auto policy = compose_page_policy(configured_policy, hashes, page->text);
        if (!policy) return server_error(policy.error(), configured_policy);
        response.content_security_policy = std::move(*policy);
    } else {
        // Not a page: nothing to fill in, but never without a policy.
        response.content_security_policy = std::string(configured_policy);
    }
    response.body = std::move(page->text);
    return response;
}

}  // namespace quorvane
