#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cached_snippet.h"
#include "state.h"

namespace quorvane {

// All that the picker page learns of one snippet; the cipher, the IV and the
// tags after the first stay on the native side.
struct PickerSnippet {
    std::int64_t id = 0;
    std::string title;
    std::string shortcut;   // empty when the snippet has none
    std::string first_tag;  // empty when it has no tags
    bool is_legacy = false;

    bool operator==(const PickerSnippet&) const = default;
};

PickerSnippet to_picker_snippet(const CachedSnippet& snippet);

// One picker item per cached snippet, in the cache's order, built under one
// hold of the `snippets` lock so the list is one consistent state.
std::vector<PickerSnippet> get_picker_snippets(AppState& state);

// The page's form: keys "id", "title", "shortcut", "first_tag", "is_legacy" in
// this order; dump() writes it compactly.
nlohmann::ordered_json to_json(const PickerSnippet& item);
nlohmann::ordered_json to_json(std::span<const PickerSnippet> items);

}  // namespace quorvane
