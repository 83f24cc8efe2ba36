#pragma once
#include <cstddef>
#include <string_view>
#include <vector>

#include "cached_snippet.h"
#include "http_client.h"
#include "result.h"

namespace quorvane {

inline constexpr int SNIPPET_PAGE_LIMIT = 200;

// A service that never ends its pages would make a refresh run without end;
// past this many pages (a million snippets) the fetch gives up.
inline constexpr std::size_t MAX_SNIPPET_PAGES = 5'000;

// Fetches every page of the snippet list, one after another, and builds the
// in-memory records (items with malformed Base64 become legacy records, with
// an "api: " line on standard error). Blocking: call it from a worker thread.
// Errors: "builder error", "error sending request for url (...)", "error
// following redirect for url (...)", "token_expired", "api_error:{code}
// {reason}", "error decoding response body", the URL parser's description, and
// "snippet list cursor repeated" / "snippet list longer than 5000 pages", and
// "snippet list not fetched within {deadline}" when the client's fetch
// deadline (all pages and redirects together) passes.
Result<std::vector<CachedSnippet>> fetch_all_snippets(const HttpClient& client, std::string_view base_url,
                                                      std::string_view device_token);

}  // namespace quorvane
