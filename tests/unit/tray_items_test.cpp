// The tray menu's labels, ids and layouts, composed without a desktop.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "tray.h"
#include "tray_items.h"

namespace quorvane {
namespace {

// Counts UTF-8 code points by counting every byte that is not a continuation byte (top bits 10),
// so ELLIPSIS and FOUR_BYTE each count as one.
std::size_t code_points(std::string_view text) {
    std::size_t n = 0;
    for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// Concatenates unit the given number of times; zero times gives an empty string.
std::string repeat(std::string_view unit, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i) text += unit;
    return text;
}

// The ellipsis that truncation appends: three bytes, one code point.
const std::string ELLIPSIS = "\xE2\x80\xA6";
const std::string FOUR_BYTE = "\xF0\x9F\x98\x80";  // U+1F600

// truncate_label keeps a text of at most max code points whole. A longer one keeps its first max −
// 1 code points and appends the ellipsis, so the result has exactly max: 41 a's with max 40 give
// 39 a's and the ellipsis. Cuts fall between code points and count code points, not bytes, so 160
// bytes of FOUR_BYTE still fit 40.
TEST(TruncateLabel, CountsCodePointsAndCutsAtTheirBoundaries) {
    const struct {
        std::string text;
        std::size_t max;
        std::string expected;
    } cases[] = {
        {repeat("a", 40), 40, repeat("a", 40)},
        {repeat("a", 41), 40, repeat("a", 39) + ELLIPSIS},
        {repeat("b", 30), 30, repeat("b", 30)},
        {repeat("b", 31), 30, repeat("b", 29) + ELLIPSIS},
        {repeat("c", 10), 10, repeat("c", 10)},
        {repeat("c", 11), 10, repeat("c", 9) + ELLIPSIS},
        // 160 bytes, 40 characters: whole.
        {repeat(FOUR_BYTE, 40), 40, repeat(FOUR_BYTE, 40)},
        {repeat(FOUR_BYTE, 41), 40, repeat(FOUR_BYTE, 39) + ELLIPSIS},
        {"\xC3\xA9t\xC3\xA9\xE2\x82\xAC!", 4, "\xC3\xA9t\xC3\xA9\xE2\x80\xA6"},
        {"", 1, ""},
        {"x", 1, "x"},
        {"xy", 1, ELLIPSIS},
        // An ellipsis already in the text counts as one character.
        {repeat(ELLIPSIS, 11), 10, repeat(ELLIPSIS, 10)},
    };
    // Besides the exact result, every output must fit within max code points.
    for (const auto& c : cases) {
        const auto cut = truncate_label(c.text, c.max);
        EXPECT_EQ(cut, c.expected) << c.text << " / " << c.max;
        EXPECT_LE(code_points(cut), c.max);
    }
}

// Builds a cached snippet with a fixed id of 1; only the parts that make up the label vary.
CachedSnippet snippet(std::string title, std::optional<std::string> shortcut, std::vector<std::string> tags,
                      bool legacy = false) {
    CachedSnippet s;
    s.id = 1;
    s.title = std::move(title);
    s.shortcut = std::move(shortcut);
    s.tags = std::move(tags);
    s.is_legacy = legacy;
    return s;
}

// A label is the dot marker (the warn marker for legacy snippets), the title, and, when there is a
// hint, two spaces and the hint in brackets. The hint is the shortcut when it is non-empty,
// otherwise the first tag, even an empty one, which gives []. The title is cut at 40 code points
// without a hint and at 30 with one, and the hint at 10. So a 31-character title with a hint keeps
// 29 plus the ellipsis.
TEST(SnippetItemLabel, PrefixHintAndCuts) {
    const std::string dot = "\xE2\x97\x8F ";
    const std::string warn = "\xE2\x9A\xA0 ";
    const struct {
        const char* name;
        CachedSnippet snippet;
        std::string label;
    } cases[] = {
        {"shortcut", snippet("Meeting notes", ";mn", {"work"}), dot + "Meeting notes  [;mn]"},
        {"empty shortcut falls back to the first tag", snippet("Meeting notes", "", {"work", "home"}),
         dot + "Meeting notes  [work]"},
        {"legacy without hint", snippet("Old text", std::nullopt, {}, true), warn + "Old text"},
        {"legacy with hint", snippet("Old text", "ot", {}, true), warn + "Old text  [ot]"},
        {"empty first tag still is a hint", snippet(repeat("t", 31), "", {"", "x"}),
         dot + repeat("t", 29) + ELLIPSIS + "  []"},
        {"no hint at all: 40 kept", snippet(repeat("t", 40), "", {}), dot + repeat("t", 40)},
        {"no hint at all: 41 cut", snippet(repeat("t", 41), std::nullopt, {}), dot + repeat("t", 39) + ELLIPSIS},
        {"30 with hint kept", snippet(repeat("t", 30), "k", {}), dot + repeat("t", 30) + "  [k]"},
        {"hint of 10 kept", snippet("T", repeat("h", 10), {}), dot + "T  [" + repeat("h", 10) + "]"},
        {"hint of 11 cut", snippet("T", repeat("h", 11), {}), dot + "T  [" + repeat("h", 9) + ELLIPSIS + "]"},
        {"tag cut like a shortcut", snippet("T", std::nullopt, {repeat(FOUR_BYTE, 11)}),
         dot + "T  [" + repeat(FOUR_BYTE, 9) + ELLIPSIS + "]"},
    };
    // Labels are built from each snippet's tray form, so tray_snippet's conversion is exercised
    // too.
    for (const auto& c : cases) EXPECT_EQ(snippet_item_label(tray_snippet(c.snippet)), c.label) << c.name;
}

// snippet_item_id writes snip_ followed by the signed decimal id, including the int64 minimum.
// parse_snippet_item_id takes the bare number: one optional sign, then decimal digits only, with
// leading zeros allowed, within the int64 range. Spaces, hex, doubled signs and values one past
// either end give nullopt.
TEST(SnippetItemId, SignedDecimalBothWays) {
    EXPECT_EQ(snippet_item_id(42), "snip_42");
    EXPECT_EQ(snippet_item_id(-7), "snip_-7");
    EXPECT_EQ(snippet_item_id(0), "snip_0");
    EXPECT_EQ(snippet_item_id(std::numeric_limits<std::int64_t>::min()), "snip_-9223372036854775808");

    const struct {
        std::string text;
        std::optional<std::int64_t> id;
    } cases[] = {
        {"7", 7},
        {"+7", 7},
        {"007", 7},
        {"-7", -7},
        {"-007", -7},
        {"0", 0},
        {"-0", 0},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"7a", std::nullopt},
        {" 7", std::nullopt},
        {"7 ", std::nullopt},
        {"+-7", std::nullopt},
        {"-+7", std::nullopt},
        {"--7", std::nullopt},
        {"++7", std::nullopt},
        {"0x7", std::nullopt},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775809", std::nullopt},
        {"99999999999999999999999", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_snippet_item_id(c.text), c.id) << "'" << c.text << "'";
}

// Reduces entries to their ids, with separators shown as -, so whole layouts compare as short
// lists.
std::vector<std::string> ids(const std::vector<MenuEntry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(e.kind == MenuEntry::Kind::Separator ? "-" : e.id);
    return out;
}

// Signed-in state with count as the total but at most TRAY_SNIPPET_LIMIT listed. Ids start at −3,
// so negative and zero ids are covered; titles are s0, s1 and so on, and only index 2 is legacy.
TrayMenuState signed_in_with(std::size_t count) {
    TrayMenuState state;
    state.signed_in = true;
    state.total = count;
    for (std::size_t i = 0; i < std::min<std::size_t>(count, TRAY_SNIPPET_LIMIT); ++i) {
        state.listed.push_back(TraySnippet{static_cast<std::int64_t>(i) - 3, "s" + std::to_string(i), {}, i == 2});
    }
    return state;
}

// Before any state exists, the menu offers only sign-in and quit. When signed out, it adds the
// autostart toggle, and snippets still listed are not shown.
TEST(TrayMenuLayout, FirstMenuAndSignedOut) {
    using E = MenuEntry;
    EXPECT_EQ(first_tray_menu(),
              (std::vector<E>{E::item("sign_in", "Sign in\xE2\x80\xA6"), E::separator(),
                              E::item("quit", "\xE2\x9C\x95  Quit")}));
    for (const bool on : {false, true}) {
        TrayMenuState state;
        state.autostart_on = on;
        // A list still held does not matter once the token is gone.
        state.listed.push_back(TraySnippet{1, "left over", {}, false});
        state.total = 1;
        EXPECT_EQ(tray_menu_entries(state),
                  (std::vector<E>{E::item("sign_in", "Sign in\xE2\x80\xA6"), E::separator(),
                                  E::item("autostart", on ? "\xE2\x9C\x93  Start with Windows"
                                                          : "   Start with Windows"),
                                  E::separator(), E::item("quit", "\xE2\x9C\x95  Quit")}));
    }
}

// With no snippets listed, the menu begins with the separator that would otherwise follow them.
TEST(TrayMenuLayout, SignedInWithAnEmptyListBeginsWithASeparator) {
    using E = MenuEntry;
    auto state = signed_in_with(0);
    state.autostart_on = true;
    EXPECT_EQ(tray_menu_entries(state),
              (std::vector<E>{E::separator(), E::item("search", "\xF0\x9F\x94\x8D Search\xE2\x80\xA6"),
                              E::item("refresh", "\xE2\x86\xBB  Refresh"),
                              E::item("open_browser", "\xE2\x8E\x8B  Open in browser"), E::separator(),
                              E::item("autostart", "\xE2\x9C\x93  Start with Windows"), E::separator(),
                              E::item("sign_out", "\xE2\x87\xA4  Sign out"), E::item("quit", "\xE2\x9C\x95  Quit")}));
    // The check mark plus two spaces and the three spaces take the same number of code points, so
    // both autostart labels have 21.
    EXPECT_EQ(code_points("\xE2\x9C\x93  Start with Windows"), 21u);
    EXPECT_EQ(code_points("   Start with Windows"), 21u);
}

// At most 15 snippet items are listed. When more exist, one disabled overflow item counts the
// rest: a total of 115 gives 115 − 15 = 100 more. The actions follow unchanged, and every entry
// except the overflow is enabled.
TEST(TrayMenuLayout, FifteenSnippetsAtMostThenTheOverflowItem) {
    const std::vector<std::string> actions = {"-", "search", "refresh", "open_browser", "-",
                                              "autostart", "-", "sign_out", "quit"};
    const struct {
        std::size_t count;
        std::optional<std::string> overflow;
    } cases[] = {
        {1, std::nullopt},
        {15, std::nullopt},
        {16, "  \xE2\x80\xA6 1 more \xE2\x80\x94 Alt+V to search"},
        {115, "  \xE2\x80\xA6 100 more \xE2\x80\x94 Alt+V to search"},
    };
    for (const auto& c : cases) {
        const auto entries = tray_menu_entries(signed_in_with(c.count));
        std::vector<std::string> expected;
        // Expected ids follow signed_in_with's numbering, i − 3.
        for (std::size_t i = 0; i < std::min<std::size_t>(c.count, 15); ++i) {
            expected.push_back(snippet_item_id(static_cast<std::int64_t>(i) - 3));
        }
        if (c.overflow) expected.push_back("overflow");
        expected.insert(expected.end(), actions.begin(), actions.end());
        ASSERT_EQ(ids(entries), expected) << c.count;

        for (std::size_t i = 0; i < std::min<std::size_t>(c.count, 15); ++i) {
            EXPECT_TRUE(entries[i].enabled);
            // Index 2 is the legacy snippet, so it alone carries the warn marker.
            EXPECT_EQ(entries[i].label, (i == 2 ? "\xE2\x9A\xA0 s" : "\xE2\x97\x8F s") + std::to_string(i));
        }
        if (c.overflow) {
            // The overflow item sits right after the fifteenth snippet.
            const auto& overflow = entries[15];
            EXPECT_EQ(overflow.label, *c.overflow);
            EXPECT_FALSE(overflow.enabled);
        }
        for (const auto& e : entries) {
            if (e.id != "overflow") {
                EXPECT_TRUE(e.enabled) << e.id;
            }
        }
    }
}

}  // namespace
}  // namespace quorvane
