#include <algorithm>

#include "diagnostics.h"
#include "tray.h"
#include "tray_items.h"

namespace quorvane {
namespace {

// Only what the menu shows, copied under the list's lock: the first fifteen
// records' labels and the list's length, not the ciphertexts.
void copy_listed(AppState& state, TrayMenuState& menu) {
    const auto list = state.snippets.lock();
    menu.total = list->size();
    const auto listed = std::min(list->size(), TRAY_SNIPPET_LIMIT);
    menu.listed.reserve(listed);
    for (std::size_t i = 0; i < listed; ++i) menu.listed.push_back(tray_snippet((*list)[i]));
}

}  // namespace

void rebuild_tray_menu(App& app) {
    TrayMenuState menu;
    menu.signed_in = app.state.device_token.lock()->has_value();
    if (menu.signed_in) copy_listed(app.state, menu);

    // Queried once per build; a failed query shows the off label.
    const auto autostart = app.shell.autostart_enabled();
    menu.autostart_on = autostart && *autostart;

    auto made = app.shell.make_menu(tray_menu_entries(menu));
    if (!made) {
        write_diagnostic("tray: menu build failed: " + made.error());
        return;
    }
    if (!app.shell.has_tray_icon(TRAY_ICON_ID)) return;
    (void)app.shell.set_tray_menu(TRAY_ICON_ID, *made);
}

}  // namespace quorvane
