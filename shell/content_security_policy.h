#pragma once
// Composing the Content-Security-Policy a page is served with: the configured
// policy, the page's inline-script and style hashes, and a fresh nonce for
// every nonce placeholder in the page.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "page_table.h"
#include "result.h"

namespace quorvane {

struct CspDirective {
    std::string name;
    std::vector<std::string> sources;

    bool operator==(const CspDirective&) const = default;
};

// Directives at ";", each split at white space into name and sources; empty
// directives are dropped.
std::vector<CspDirective> parse_csp(std::string_view policy);
// Name and sources joined by single spaces, directives by "; ".
std::string write_csp(const std::vector<CspDirective>& policy);

// Replaces each nonce placeholder in `page` by a fresh nonce and returns the
// policy that goes with it. For script-src, then style-src: with neither a
// placeholder nor a hash of that kind the directive is left as configured;
// otherwise it is created when missing and gets 'self' (when absent), then
// 'nonce-N' per nonce in page order, then the page's hashes of that kind.
// Fails only when the random source does.
Result<std::string> compose_page_policy(std::string_view configured_policy, std::span<const CspHash> hashes,
                                        std::string& page);

}  // namespace quorvane
