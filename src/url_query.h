#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace quorvane {

struct UrlSchemeAndQuery {
    std::string scheme;                // lower-cased
    std::optional<std::string> query;  // after the first "?", up to the fragment; none without "?"
    bool operator==(const UrlSchemeAndQuery&) const = default;
};

// Reads `text` as an absolute URL without a base, the way the WHATWG URL
// Standard parses it, as far as the scheme and the query go: invalid UTF-8
// becomes U+FFFD, surrounding C0 controls and spaces are trimmed, tabs and
// line breaks dropped, and the query is percent-encoded as the parser leaves
// it. None when the text has no scheme, or when a non-special scheme's
// authority is malformed (user information without a host, a forbidden host
// character, a bad bracketed IPv6 address, a bad port). The host rules of the
// special schemes (domains, IPv4, IDNA) are not checked: such URLs give their
// scheme and query whether or not their host is valid.
std::optional<UrlSchemeAndQuery> read_url_scheme_and_query(std::string_view text);

}  // namespace quorvane
