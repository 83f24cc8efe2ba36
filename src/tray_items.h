#pragma once
// The tray menu's ids and labels, and the pure composition of its layouts.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cached_snippet.h"
#include "shell.h"

namespace quorvane {

inline constexpr std::size_t TRAY_SNIPPET_LIMIT = 15;
inline constexpr std::size_t TRAY_TITLE_MAX_CHARS = 40;
inline constexpr std::size_t TRAY_TITLE_SHORT_MAX_CHARS = 30;
inline constexpr std::size_t TRAY_HINT_MAX_CHARS = 10;

inline constexpr std::string_view SNIPPET_ITEM_PREFIX = "snip_";

inline constexpr std::string_view SIGN_IN_ID = "sign_in";
inline constexpr std::string_view SEARCH_ID = "search";
inline constexpr std::string_view REFRESH_ID = "refresh";
inline constexpr std::string_view OPEN_BROWSER_ID = "open_browser";
inline constexpr std::string_view AUTOSTART_ID = "autostart";
inline constexpr std::string_view SIGN_OUT_ID = "sign_out";
inline constexpr std::string_view QUIT_ID = "quit";
inline constexpr std::string_view OVERFLOW_ID = "overflow";

inline constexpr std::string_view SIGN_IN_LABEL = "Sign in\xE2\x80\xA6";                      // U+2026
inline constexpr std::string_view SEARCH_LABEL = "\xF0\x9F\x94\x8D Search\xE2\x80\xA6";        // U+1F50D, U+2026
inline constexpr std::string_view REFRESH_LABEL = "\xE2\x86\xBB  Refresh";                     // U+21BB
inline constexpr std::string_view OPEN_BROWSER_LABEL = "\xE2\x8E\x8B  Open in browser";        // U+238B
inline constexpr std::string_view AUTOSTART_ON_LABEL = "\xE2\x9C\x93  Start with Windows";     // U+2713
inline constexpr std::string_view AUTOSTART_OFF_LABEL = "   Start with Windows";
inline constexpr std::string_view SIGN_OUT_LABEL = "\xE2\x87\xA4  Sign out";                   // U+21E4
inline constexpr std::string_view QUIT_LABEL = "\xE2\x9C\x95  Quit";                           // U+2715

inline constexpr std::string_view LEGACY_PREFIX = "\xE2\x9A\xA0 ";  // U+26A0
inline constexpr std::string_view SNIPPET_PREFIX = "\xE2\x97\x8F ";  // U+25CF

// What the menu shows of one snippet, copied out under the list's lock.
struct TraySnippet {
    std::int64_t id = 0;
    std::string title;
    std::optional<std::string> hint;
    bool is_legacy = false;
};

// What one build of the menu is made from.
struct TrayMenuState {
    bool signed_in = false;
    std::vector<TraySnippet> listed;  // the first TRAY_SNIPPET_LIMIT of the list
    std::size_t total = 0;            // the whole list's length
    bool autostart_on = false;
};

// The non-empty shortcut, else the first tag (even an empty one), else none.
std::optional<std::string> snippet_hint(const CachedSnippet& snippet);
TraySnippet tray_snippet(const CachedSnippet& snippet);

std::string snippet_item_id(std::int64_t id);
std::string snippet_item_label(const TraySnippet& snippet);
std::string overflow_label(std::size_t more);

// The rest of a "snip_" id as a signed 64-bit decimal: an optional sign, then digits only.
std::optional<std::int64_t> parse_snippet_item_id(std::string_view digits);

// The setup hook's menu, before a session's state is known.
std::vector<MenuEntry> first_tray_menu();
// The signed-out or signed-in layout.
std::vector<MenuEntry> tray_menu_entries(const TrayMenuState& state);

}  // namespace quorvane
