/*
 * Turns cached snippets into the picker's reduced items and those items into the page's JSON.
 * Missing shortcuts and tags become empty strings, not nulls.
 */
#include "picker_snippet.h"

namespace quorvane {

PickerSnippet to_picker_snippet(const CachedSnippet& snippet) {
    return PickerSnippet{
        .id = snippet.id,
        .title = snippet.title,
        .shortcut = snippet.shortcut.value_or(std::string()),
        .first_tag = snippet.tags.empty() ? std::string() : snippet.tags.front(),
        .is_legacy = snippet.is_legacy,
    };
}

std::vector<PickerSnippet> get_picker_snippets(AppState& state) {
    // The lock is held until the whole list has been copied.
    const auto list = state.snippets.lock();
    std::vector<PickerSnippet> items;
    items.reserve(list->size());
    for (const auto& snippet : *list) items.push_back(to_picker_snippet(snippet));
    return items;
}

nlohmann::ordered_json to_json(const PickerSnippet& item) {
    // ordered_json keeps the insertion order, so the keys come out in the order they are set
    // below.
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["id"] = item.id;
    json["title"] = item.title;
    json["shortcut"] = item.shortcut;
    json["first_tag"] = item.first_tag;
    json["is_legacy"] = item.is_legacy;
    return json;
}

nlohmann::ordered_json to_json(std::span<const PickerSnippet> items) {
    nlohmann::ordered_json json = nlohmann::ordered_json::array();
    for (const auto& item : items) json.push_back(to_json(item));
    return json;
}

}  // namespace quorvane
