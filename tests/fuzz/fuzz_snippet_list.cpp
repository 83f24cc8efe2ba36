// The strict readers accept only well-formed JSON, and whatever they accept
// they must read back the same after writing it out again in the other form.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "api.h"

namespace {

using nlohmann::json;
using namespace quorvane;

json optional_text(const std::optional<std::string>& text) { return text ? json(*text) : json(nullptr); }

// Written in the forms the input did not necessarily use: items as arrays,
// the page as an object.
json item_as_array(const SnippetApiItem& item) {
    json out = json::array({item.id, item.title, item.contentCipher, item.contentIv, item.tags});
    if (item.shortcut) out.push_back(*item.shortcut);
    return out;
}

json item_as_object(const SnippetApiItem& item) {
    json out = {{"id", item.id},
                {"title", item.title},
                {"contentCipher", item.contentCipher},
                {"contentIv", item.contentIv},
                {"tags", item.tags}};
    if (item.shortcut) out["shortcut"] = *item.shortcut;
    return out;
}

json page_as_object(const SnippetListResponse& page) {
    json items = json::array();
    for (std::size_t i = 0; i < page.items.size(); ++i)
        items.push_back(i % 2 ? item_as_object(page.items[i]) : item_as_array(page.items[i]));
    return {{"items", std::move(items)}, {"nextCursor", optional_text(page.nextCursor)}};
}

void require(bool condition) {
    if (!condition) std::abort();
}

// An accepted body is one JSON text with nothing the parser would pass over.
void require_json(std::string_view body) {
    require(!body.starts_with("\xEF\xBB\xBF"));
    require(body.find('\0') == std::string_view::npos);
    require(json::accept(body.begin(), body.end()));
}

template <class T>
void require_error_text(const Result<T>& result) {
    if (!result) require(!result.error().empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);

    const auto page = read_snippet_list_response(body);
    require_error_text(page);
    if (page) {
        require_json(body);
        const auto again = read_snippet_list_response(page_as_object(*page).dump());
        require(again && *again == *page);
    }

    const auto item = read_snippet_api_item(body);
    require_error_text(item);
    if (item) {
        require_json(body);
        const auto again = read_snippet_api_item(item_as_object(*item).dump());
        require(again && *again == *item);
        const auto as_array = read_snippet_api_item(item_as_array(*item).dump());
        require(as_array && *as_array == *item);
    }

    const auto items = read_snippet_api_items(body);
    require_error_text(items);
    if (items) require_json(body);
    return 0;
}
