#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace quorvane {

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
// only JSON white space around it). A failure carries no partial result; its
// text is for diagnosis only.
Result<SnippetListResponse> read_snippet_list_response(std::string_view body);
Result<std::vector<SnippetApiItem>> read_snippet_api_items(std::string_view body);
Result<SnippetApiItem> read_snippet_api_item(std::string_view body);

}  // namespace quorvane
