/*
 * Builds the JSON text of snippet items and list pages. Items go through ordered_json so their
 * fields keep a fixed order. A page is put together as text, so prepared item strings, including
 * raw ones, go in unchanged. Cursor texts are plain strings that the service maps back to pages.
 */
#include "snippet_pages.h"

#include <nlohmann/json.hpp>

#include "snippet_cipher.h"
#include "stand_in_service.h"

namespace quorvane::standin {
namespace {

// Invalid UTF-8 in a test's plaintext must not throw out of the service; a
// test that wants broken JSON uses add_raw_item.
std::string dump(const nlohmann::ordered_json& j) {
    // Compact output with non-ASCII left as is. Invalid UTF-8 becomes U+FFFD instead of throwing.
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::string snippet_item_json(std::int64_t id, const SnippetSpec& spec, const SealedContent& sealed) {
    nlohmann::ordered_json item;
    item["id"] = id;
    item["title"] = spec.title;
    item["contentCipher"] = sealed.cipher_b64;
    item["contentIv"] = sealed.iv_b64;
    item["tags"] = spec.tags;
    // A missing shortcut is sent as null rather than left out.
    item["shortcut"] = spec.shortcut ? nlohmann::ordered_json(*spec.shortcut) : nlohmann::ordered_json(nullptr);
    return dump(item);
}

std::string page_body(std::span<const std::string> items, const std::optional<std::string>& next_cursor) {
    std::string body = R"({"items":[)";
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) body += ',';
        body += items[i];
    }
    body += R"(],"nextCursor":)";
    // The cursor is dumped as a JSON string, so its quotes and control characters are escaped.
    body += next_cursor ? dump(*next_cursor) : "null";
    body += '}';
    return body;
}

std::string page_cursor(int page, std::size_t offset) {
    // page 2 at offset 200 gives "page 2/offset=200&more+é".
    return "page " + std::to_string(page) + "/offset=" + std::to_string(offset) + "&more+\u00e9";
}

std::string repeated_cursor() { return "same cursor/again=1&+\u00e9"; }

}  // namespace quorvane::standin
