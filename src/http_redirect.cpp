/*
 * Resolves and checks addresses through libcurl's URL API. Each public function parses text into a
 * CURLU handle that curl_url_cleanup frees when the Url goes out of scope. `part` reads single
 * pieces back, and `take` hands every libcurl-allocated string to std::string before freeing it.
 * Failures come back as libcurl's own description of the fault.
 */
#include "http_redirect.h"

#include <curl/curl.h>

#include <memory>

namespace quorvane {
namespace {

using Url = std::unique_ptr<CURLU, decltype(&curl_url_cleanup)>;

Url new_url() { return Url(curl_url(), &curl_url_cleanup); }

// A null from libcurl becomes an empty string, and curl_free runs in both cases, so no caller
// frees anything itself.
std::string take(char* text) {
    std::string out = text != nullptr ? text : "";
    curl_free(text);
    return out;
}

Result<std::string> part(CURLU* url, CURLUPart which, unsigned flags = 0) {
    char* text = nullptr;
    const CURLUcode rc = curl_url_get(url, which, &text, flags);
    if (rc != CURLUE_OK) return fail(curl_url_strerror(rc));
    return take(text);
}

Result<Url> parse(std::string_view text) {
    Url url = new_url();
    if (!url) return fail("out of memory");
    // The copy gives libcurl a null-terminated string. With no flags, text without a scheme is
    // rejected here, which keeps parse_absolute_url to absolute addresses.
    const CURLUcode rc = curl_url_set(url.get(), CURLUPART_URL, std::string(text).c_str(), 0);
    if (rc != CURLUE_OK) return fail(curl_url_strerror(rc));
    return url;
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

bool is_redirect_status(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

Result<std::string> parse_absolute_url(std::string_view text) {
    auto url = parse(text);
    if (!url) return fail(url.error());
    return part(url->get(), CURLUPART_URL);
}

Result<std::string> resolve_redirect(std::string_view from, std::string_view location) {
    auto url = parse(from);
    if (!url) return fail(url.error());
    // Setting a relative address on a parsed one resolves it against it.
    const CURLUcode rc = curl_url_set(url->get(), CURLUPART_URL, std::string(location).c_str(),
                                      CURLU_URLENCODE);
    if (rc != CURLUE_OK) return fail(curl_url_strerror(rc));
    auto scheme = part(url->get(), CURLUPART_SCHEME);
    if (!scheme) return fail(scheme.error());
    if (*scheme != "https") return fail("unsupported scheme " + *scheme);
    return part(url->get(), CURLUPART_URL);
}

bool same_origin_host(std::string_view a, std::string_view b) {
    auto ua = parse(a);
    auto ub = parse(b);
    if (!ua || !ub) return false;
    auto ha = part(ua->get(), CURLUPART_HOST);
    auto hb = part(ub->get(), CURLUPART_HOST);
    auto pa = part(ua->get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    auto pb = part(ub->get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    // Any address or part that fails to parse gives false, so a doubtful redirect never keeps
    // credentials.
    return ha && hb && pa && pb && lower(*ha) == lower(*hb) && *pa == *pb;
}

}  // namespace quorvane
