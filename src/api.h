#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace quorvane {

// The largest texts a record may hold, in bytes as sent; a record beyond one
// is refused. Each is far above what a person writes (the tray and the picker
// show a title's first few dozen characters; a tag or a shortcut is a word or
// two) and bounds what a faulty or hostile service can make the program keep
// and show. The cipher allows about 768 KiB of snippet text, more than any
// clipboard paste of prose or code; the IV allows a nonce of 48 bytes where
// the cipher uses 12.
inline constexpr std::size_t MAX_TITLE_BYTES = 4 * 1024;
inline constexpr std::size_t MAX_TAG_BYTES = 1024;
inline constexpr std::size_t MAX_TAGS = 256;
inline constexpr std::size_t MAX_SHORTCUT_BYTES = 1024;
inline constexpr std::size_t MAX_CIPHER_BASE64_BYTES = 1024 * 1024;
inline constexpr std::size_t MAX_IV_BASE64_BYTES = 64;

// One snippet as the service sends it. Field names are the JSON keys.
struct SnippetApiItem {
    std::int64_t id = 0;
    std::string title, contentCipher, contentIv;
    std::vector<std::string> tags;
    std::optional<std::string> shortcut;

    bool operator==(const SnippetApiItem&) const = default;
};

// One page of the snippet list; a present nextCursor (even empty) means another page follows.
struct SnippetListResponse {
    std::vector<SnippetApiItem> items;
    std::optional<std::string> nextCursor;

    bool operator==(const SnippetListResponse&) const = default;
};

// Strict readers of a complete response body (exactly one JSON value, no BOM,
// only JSON white space around it), texts within the limits above. A failure
// carries no partial result; its text is for diagnosis only.
Result<SnippetListResponse> read_snippet_list_response(std::string_view body);
Result<std::vector<SnippetApiItem>> read_snippet_api_items(std::string_view body);
Result<SnippetApiItem> read_snippet_api_item(std::string_view body);

}  // namespace quorvane
