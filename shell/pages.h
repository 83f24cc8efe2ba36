#pragma once
// Serving the program's pages to a web view, the same for every desktop
// backend: find the page, fill its nonces, compose its security policy.
#include <string>
#include <string_view>

#include "page_source.h"

namespace quorvane {

struct PageResponse {
    int status = 200;
    std::string body;
    std::string content_type;
    std::string content_security_policy;  // the Content-Security-Policy header; always sent
};

// Answers a request for `request_path` (no query or fragment). Each call
// decompresses the page again and draws new nonces. Status 500 when no page
// answers (index.html missing or damaged) or the random source fails.
PageResponse serve_page(const PageSource& pages, std::string_view request_path, std::string_view configured_policy);

}  // namespace quorvane
