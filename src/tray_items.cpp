/*
 * Composes the tray menu as plain data: the ids and labels of snippet items, the overflow line,
 * and the two layouts chosen by signed_in. A snippet item's id is SNIPPET_ITEM_PREFIX followed by
 * the decimal id, and parse_snippet_item_id reads it back, so the two must keep the same format.
 * No function here reads AppState or calls the shell; callers copy the snippets out first.
 */
#include "tray_items.h"

#include <charconv>
#include <string>

#include "tray.h"

namespace quorvane {
namespace {

MenuEntry item(std::string_view id, std::string_view label, bool enabled = true) {
    return MenuEntry::item(std::string(id), std::string(label), enabled);
}

std::string_view autostart_label(bool on) { return on ? AUTOSTART_ON_LABEL : AUTOSTART_OFF_LABEL; }

bool all_digits(std::string_view text) {
    if (text.empty()) return false;
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

std::optional<std::string> snippet_hint(const CachedSnippet& snippet) {
    // A present but empty shortcut falls through to the tags.
    if (snippet.shortcut && !snippet.shortcut->empty()) return *snippet.shortcut;
    if (!snippet.tags.empty()) return snippet.tags.front();
    return std::nullopt;
}

TraySnippet tray_snippet(const CachedSnippet& snippet) {
    return TraySnippet{snippet.id, snippet.title, snippet_hint(snippet), snippet.is_legacy};
}

std::string snippet_item_id(std::int64_t id) { return std::string(SNIPPET_ITEM_PREFIX) + std::to_string(id); }

std::string snippet_item_label(const TraySnippet& snippet) {
    // With a hint, the title gets 30 code points and the hint 10; without one, the title gets 40.
    // For example, a 35-character title with hint "ab" becomes 29 title characters plus an
    // ellipsis, followed by "  [ab]".
    std::string label(snippet.is_legacy ? LEGACY_PREFIX : SNIPPET_PREFIX);
    if (snippet.hint) {
        label += truncate_label(snippet.title, TRAY_TITLE_SHORT_MAX_CHARS);
        label += "  [";
        label += truncate_label(*snippet.hint, TRAY_HINT_MAX_CHARS);
        label += ']';
    } else {
        label += truncate_label(snippet.title, TRAY_TITLE_MAX_CHARS);
    }
    return label;
}

// more is the count beyond the listed items: a list of 20 gives "5 more".
std::string overflow_label(std::size_t more) {
    // U+2026 and U+2014
    return "  \xE2\x80\xA6 " + std::to_string(more) + " more \xE2\x80\x94 Alt+V to search";
}

std::optional<std::int64_t> parse_snippet_item_id(std::string_view digits) {
    // from_chars takes a leading '-' but not a '+', so a '+' is stripped from number while rest
    // drops either sign. For example, "+42" reads 42 and "-42" reads -42.
    std::string_view number = digits;  // what from_chars reads: a "-" stays, a "+" does not
    std::string_view rest = digits;
    if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
        rest.remove_prefix(1);
        if (digits.front() == '+') number = rest;
    }
    // A bare sign leaves rest empty, and a second sign such as "--1" is not a digit, so both are
    // refused.
    if (!all_digits(rest)) return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    // Digits beyond the int64 range make from_chars fail, so such an id yields none rather than a
    // wrapped value.
    if (error != std::errc{} || end != number.data() + number.size()) return std::nullopt;
    return value;
}

std::vector<MenuEntry> first_tray_menu() {
    // This menu has no autostart item, because the autostart state has not been queried yet.
    return {item(SIGN_IN_ID, SIGN_IN_LABEL), MenuEntry::separator(), item(QUIT_ID, QUIT_LABEL)};
}

std::vector<MenuEntry> tray_menu_entries(const TrayMenuState& state) {
    std::vector<MenuEntry> entries;
    // The signed-out layout has no snippets, search, refresh, browser or sign-out items.
    if (!state.signed_in) {
        entries.push_back(item(SIGN_IN_ID, SIGN_IN_LABEL));
        entries.push_back(MenuEntry::separator());
        entries.push_back(item(AUTOSTART_ID, autostart_label(state.autostart_on)));
        entries.push_back(MenuEntry::separator());
        entries.push_back(item(QUIT_ID, QUIT_LABEL));
        return entries;
    }
    for (const auto& snippet : state.listed) {
        entries.push_back(MenuEntry::item(snippet_item_id(snippet.id), snippet_item_label(snippet)));
    }
    // The overflow line appears only when total exceeds the limit: exactly 15 snippets show no
    // line. The line is disabled, so clicking it sends no copy.
    if (state.total > TRAY_SNIPPET_LIMIT) {
        entries.push_back(MenuEntry::item(std::string(OVERFLOW_ID), overflow_label(state.total - TRAY_SNIPPET_LIMIT),
                                          false));
    }
    entries.push_back(MenuEntry::separator());
    entries.push_back(item(SEARCH_ID, SEARCH_LABEL));
    entries.push_back(item(REFRESH_ID, REFRESH_LABEL));
    entries.push_back(item(OPEN_BROWSER_ID, OPEN_BROWSER_LABEL));
    entries.push_back(MenuEntry::separator());
    entries.push_back(item(AUTOSTART_ID, autostart_label(state.autostart_on)));
    entries.push_back(MenuEntry::separator());
    entries.push_back(item(SIGN_OUT_ID, SIGN_OUT_LABEL));
    entries.push_back(item(QUIT_ID, QUIT_LABEL));
    return entries;
}

}  // namespace quorvane
