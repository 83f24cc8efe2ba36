// The picker item and its JSON form, which is all the picker page sees.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "picker_snippet.h"

namespace quorvane {
namespace {

// Cipher and iv are filled in only so the snippet is complete; none of the expected JSON contains
// them.
CachedSnippet cached(std::int64_t id, std::string title, std::vector<std::string> tags,
                     std::optional<std::string> shortcut, bool legacy) {
    CachedSnippet s;
    s.id = id;
    s.title = std::move(title);
    s.cipher = {1, 2, 3};
    s.iv = std::vector<std::uint8_t>(12, 7);
    s.tags = std::move(tags);
    s.shortcut = std::move(shortcut);
    s.is_legacy = legacy;
    return s;
}

// Expected JSON has id, title, shortcut, first_tag and is_legacy in that order. A missing shortcut
// or tag list becomes "", only the first tag appears, the int64 limits print exactly, and UTF-8
// bytes pass through unescaped.
TEST(PickerSnippet, CompactJsonWithFiveKeysInOrder) {
    const struct {
        const char* name;
        CachedSnippet snippet;
        const char* json;
    } cases[] = {
        {"everything set", cached(7, "Greeting", {"work", "mail"}, "gr", false),
         R"({"id":7,"title":"Greeting","shortcut":"gr","first_tag":"work","is_legacy":false})"},
        {"no shortcut, no tags", cached(-1, "", {}, std::nullopt, true),
         R"({"id":-1,"title":"","shortcut":"","first_tag":"","is_legacy":true})"},
        {"empty first tag, empty shortcut", cached(3, "t", {"", "second"}, "", false),
         R"({"id":3,"title":"t","shortcut":"","first_tag":"","is_legacy":false})"},
        {"extreme id and escapes", cached(std::numeric_limits<std::int64_t>::max(), "a\"b\\c\n\xE2\x9C\x93", {}, {}, false),
         R"({"id":9223372036854775807,"title":"a\"b\\c\n)" "\xE2\x9C\x93" R"(","shortcut":"","first_tag":"","is_legacy":false})"},
        {"smallest id", cached(std::numeric_limits<std::int64_t>::min(), "m", {"x"}, {}, false),
         R"({"id":-9223372036854775808,"title":"m","shortcut":"","first_tag":"x","is_legacy":false})"},
    };
    // dump() with no indent gives the compact form without spaces that the expected strings use.
    for (const auto& c : cases) {
        EXPECT_EQ(to_json(to_picker_snippet(c.snippet)).dump(), c.json) << c.name;
    }
}

// The list keeps the given order rather than sorting by id.
TEST(PickerSnippet, ListIsAnArrayInOrder) {
    const std::vector<PickerSnippet> items{to_picker_snippet(cached(2, "b", {}, {}, false)),
                                           to_picker_snippet(cached(1, "a", {"t"}, {}, true))};
    EXPECT_EQ(to_json(items).dump(),
              R"([{"id":2,"title":"b","shortcut":"","first_tag":"","is_legacy":false},)"
              R"({"id":1,"title":"a","shortcut":"","first_tag":"t","is_legacy":true}])");
    // An empty list still serialises as an array.
    EXPECT_EQ(to_json(std::vector<PickerSnippet>{}).dump(), "[]");
}

}  // namespace
}  // namespace quorvane
