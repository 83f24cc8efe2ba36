#include "app_uri.h"

#include <algorithm>
#include <cctype>

#include "permissions.h"

namespace quorvane {
namespace {

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool scheme_char(char c, bool first) {
    const auto u = static_cast<unsigned char>(c);
    if (std::isalpha(u)) return true;
    return !first && (std::isdigit(u) || c == '+' || c == '-' || c == '.');
}

}  // namespace

// If APP_ORIGIN held no colon, find would give npos and the whole origin would be returned.
std::string_view app_scheme() { return APP_ORIGIN.substr(0, APP_ORIGIN.find(':')); }

std::string uri_origin(std::string_view uri) {
    const auto colon = uri.find(':');
    if (colon == std::string_view::npos || colon == 0) return {};
    for (std::size_t i = 0; i < colon; ++i)
        if (!scheme_char(uri[i], i == 0)) return {};
    std::string_view rest = uri.substr(colon + 1);
    if (!rest.starts_with("//")) return {};
    rest.remove_prefix(2);
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    // An empty port is no port.
    if (authority.ends_with(':')) authority.remove_suffix(1);
    if (authority.empty()) return {};

    std::string origin(uri.substr(0, colon));
    origin += "://";
    origin += authority;
    std::transform(origin.begin(), origin.end(), origin.begin(), lower);
    return origin;
}

bool is_app_uri(std::string_view uri) { return uri_origin(uri) == APP_ORIGIN; }

std::string app_page_uri(std::string_view page) {
    while (page.starts_with('/')) page.remove_prefix(1);
    std::string uri(APP_ORIGIN);
    uri += '/';
    uri += page;
    return uri;
}

}  // namespace quorvane
