/*
 * Fetches the snippet list page by page and turns each item into a cached record.
 * fetch_all_snippets builds the first page's URL once, adds the previous page's cursor to it on
 * each later round, and sends the device token as a bearer header. It returns when a page has no
 * nextCursor. One steady-clock deadline covers every page, and a page cap and a set of seen
 * cursors stop endless paging.
 */
#include "api_fetch.h"

#include <chrono>
#include <string>
#include <unordered_set>

#include "api.h"
#include "base64.h"
#include "diagnostics.h"
#include "form_urlencoded.h"
#include "http_redirect.h"
#include "http_status.h"

namespace quorvane {
namespace {

// Falls back to "<unknown status code>" when reason_phrase has no text, so the code number is
// always in the error.
std::string status_error(int status) {
    const auto phrase = reason_phrase(status);
    return "api_error:" + std::to_string(status) + " " + std::string(phrase ? *phrase : "<unknown status code>");
}

// Moves the texts out of item, leaving it emptied; a legacy record keeps an empty cipher and iv.
CachedSnippet to_cached(SnippetApiItem&& item) {
    CachedSnippet record;
    record.id = item.id;
    record.title = std::move(item.title);
    record.tags = std::move(item.tags);
    record.shortcut = std::move(item.shortcut);
    // Both texts are always decoded; either one malformed makes the record legacy.
    auto cipher = base64_decode(item.contentCipher);
    auto iv = base64_decode(item.contentIv);
    if (cipher && iv) {
        record.cipher = std::move(*cipher);
        record.iv = std::move(*iv);
    } else {
        write_diagnostic("api: malformed base64 for snippet " + std::to_string(record.id) +
                         " \u2014 marking legacy");
        record.is_legacy = true;
    }
    return record;
}

bool is_success(int status) { return status >= 200 && status <= 299; }

// Whole seconds are written as seconds, anything else as milliseconds: 30000 gives "30 s", 1500
// gives "1500 ms".
std::string deadline_error(std::chrono::milliseconds deadline) {
    const bool whole_seconds = deadline.count() % 1000 == 0;
    return "snippet list not fetched within " +
           (whole_seconds ? std::to_string(deadline.count() / 1000) + " s" : std::to_string(deadline.count()) + " ms");
}

}  // namespace

Result<std::vector<CachedSnippet>> fetch_all_snippets(const HttpClient& client, std::string_view base_url,
                                                      std::string_view device_token) {
    auto first_page = parse_absolute_url(std::string(base_url) + "/api/snippets?limit=" +
                                         std::to_string(SNIPPET_PAGE_LIMIT));
    if (!first_page) return fail(first_page.error());

    const std::vector<HttpHeader> headers{{"Authorization", "Bearer " + std::string(device_token)}};
    std::vector<CachedSnippet> list;
    std::optional<std::string> cursor;
    std::unordered_set<std::string> cursors_seen;
    const auto allowed = client.options().fetch_deadline;
    // The deadline is fixed once on the steady clock and each request is given the same instant,
    // so later pages get only what is left.
    const auto deadline = std::chrono::steady_clock::now() + allowed;
    auto past_deadline = [&] { return std::chrono::steady_clock::now() >= deadline; };
    for (std::size_t page = 1;; ++page) {
        if (page > MAX_SNIPPET_PAGES) return fail("snippet list longer than 5000 pages");
        if (past_deadline()) return fail(deadline_error(allowed));
        std::string url = *first_page;
        if (cursor) url += "&cursor=" + form_urlencode(*cursor);

        auto response = client.get(url, headers, is_success, deadline);
        // A request cut short by the deadline fails for that reason, not for its own.
        if ((!response || !response->body) && past_deadline())
            return fail(deadline_error(allowed));
        if (!response) return fail(response.error());
        // 401 is checked before the general success test so that an expired token gets its own
        // error.
        if (response->status == 401) return fail("token_expired");
        if (!is_success(response->status)) return fail(status_error(response->status));
        if (!response->body) return fail("error decoding response body");
        auto body = read_snippet_list_response(*response->body);
        if (!body) return fail("error decoding response body");

        list.reserve(list.size() + body->items.size());
        for (auto& item : body->items) list.push_back(to_cached(std::move(item)));

        if (!body->nextCursor) return list;
        // insert returns false for a cursor already used, which would otherwise repeat pages
        // without end.
        if (!cursors_seen.insert(*body->nextCursor).second) return fail("snippet list cursor repeated");
        cursor = std::move(body->nextCursor);
    }
}

}  // namespace quorvane
