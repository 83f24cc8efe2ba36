/*
 * Handles clicks on the tray menu. For a snippet item, the id is parsed from after its prefix. The
 * key is then copied out of state, the snippet looked up, decrypted and written to the clipboard,
 * and the outcome is told in a notification. The key copy is wiped on every path, and the
 * plaintext once it has been written. Other ids map to quit, the picker, the two browser pages, a
 * spawned refresh, sign-out or the autostart toggle, and an unknown id does nothing.
 */
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "clipboard_write.h"
#include "config.h"
#include "snippet_lookup.h"
#include "copy_snippet.h"
#include "picker.h"
#include "session.h"
#include "small_commands.h"
#include "tray.h"
#include "tray_items.h"
#include "vault.h"
#include "wipe.h"

namespace quorvane {
namespace {

inline constexpr std::string_view LOCKED_BODY = "Vault is locked \xE2\x80\x94 open the app to unlock";  // U+2014

void notify(App& app, std::string_view body) { (void)app.shell.notify(PRODUCT_NAME, body); }

void notify_open_in_browser(App& app, const std::string& title) {
    notify(app, "\xE2\x9A\xA0 " + title + " \xE2\x80\x94 open in browser to copy");  // U+26A0, U+2014
}

// The tray only copies: the outcome is told in a notification, never pasted.
void copy_from_tray(App& app, std::int64_t id) {
    auto key = app.state.vault_key.copy();
    if (!key) {
        notify(app, LOCKED_BODY);
        return;
    }
    // An id that is no longer in the list, for example after a refresh, returns without any
    // notification.
    const auto snippet = copy_first_with_id(app.state, id);
    if (!snippet) {
        wipe(*key);
        return;
    }
    // Legacy snippets are never decrypted here; the user is sent to the browser instead.
    if (snippet->is_legacy) {
        wipe(*key);
        notify_open_in_browser(app, snippet->title);
        return;
    }
    auto text = decrypt_snippet(*key, snippet->cipher, snippet->iv);
    wipe(*key);
    // A failed decryption gets the same notification as a legacy snippet.
    if (!text) {
        notify_open_in_browser(app, snippet->title);
        return;
    }
    const auto written = write_clipboard_text(app.shell, app.state, *text);
    wipe_and_release(*text);
    // A failed clipboard write is silent; the copied notification comes only on success.
    if (written) notify(app, std::string(COPIED_NOTIFICATION_PREFIX) + snippet->title);
}

void toggle_autostart(App& app) {
    const auto enabled = app.shell.autostart_enabled();
    // A failed query counts as off, so the toggle then tries to switch autostart on.
    if (enabled && *enabled) (void)app.shell.disable_autostart();
    else (void)app.shell.enable_autostart();
    rebuild_tray_menu(app);
}

}  // namespace

void handle_tray_menu_event(App& app, std::string_view id) {
    if (id.starts_with(SNIPPET_ITEM_PREFIX)) {
        // A malformed number after the prefix is dropped silently and is never tried against the
        // other ids.
        if (const auto number = parse_snippet_item_id(id.substr(SNIPPET_ITEM_PREFIX.size()))) {
            copy_from_tray(app, *number);
        }
        return;
    }
    if (id == QUIT_ID) app.shell.request_exit(0);
    else if (id == SEARCH_ID) show_picker(app);
    else if (id == SIGN_IN_ID) (void)app.shell.open_url(sign_in_page_url(app));
    else if (id == OPEN_BROWSER_ID) (void)app.shell.open_url(web_app_url(app));
    else if (id == REFRESH_ID) app.runtime.spawn(tray_refresh(app));
    else if (id == SIGN_OUT_ID) end_session(app);
    else if (id == AUTOSTART_ID) toggle_autostart(app);
}

}  // namespace quorvane
