/*
 * Runs the program's setup once the event loop is ready. It sets start-at-login on a first run,
 * creates the tray icon with its first menu, subscribes to deep links, spawns the session restore
 * and registers the picker hotkey, in that order. A tray icon that cannot be created returns a
 * failure before any later step runs. A tray PNG that cannot be decoded stops the program
 * outright.
 */
#include "setup_app.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "auth_callback.h"
#include "config.h"
#include "diagnostics.h"
#include "fatal.h"
#include "icons.h"
#include "picker.h"
#include "session.h"
#include "tray.h"
#include "tray_items.h"

namespace quorvane {
namespace {

namespace fs = std::filesystem;

// Follows links, as a metadata read does: a dangling link is no marker.
bool exists_by_metadata(const fs::path& path) {
    std::error_code error;
    const auto status = fs::status(path, error);
    // A status error such as a permission failure also counts as no marker, so autostart is
    // switched on again at the next start.
    return !error && fs::exists(status);
}

Result<void> create_tray_icon(App& app) {
    const auto image = app.shell.decode_png(TRAY_ICON_PNG);
    if (!image) fatal_stop("tray icon", image.error());
    const auto menu = app.shell.make_menu(first_tray_menu());
    if (!menu) return fail(menu.error());
    return app.shell.create_tray_icon(TRAY_ICON_ID, *image, *menu);
}

void register_picker_shortcut(App& app) {
    const auto registered =
        app.shell.register_hotkey(PICKER_HOTKEY, [&app](HotkeyState state) { on_picker_shortcut(app, state); });
    if (!registered) write_diagnostic("Alt+V shortcut registration failed: " + registered.error());
}

}  // namespace

void enable_autostart_once(App& app) {
    const auto data = app.shell.app_data_dir();
    if (!data) return;
    const fs::path dir = *data / APP_IDENTIFIER;
    const fs::path marker = dir / AUTOSTART_MARKER;
    if (exists_by_metadata(marker)) return;

    // Each step goes ahead whatever the one before gave; an unwritten marker
    // means the same happens again at the next start.
    (void)app.shell.enable_autostart();
    std::error_code ignored;
    fs::create_directories(dir, ignored);
    // The temporary stream creates an empty file and closes at once; a failed open goes unnoticed.
    std::ofstream(marker, std::ios::binary | std::ios::trunc);
}

Result<void> setup_app(App& app) {
    enable_autostart_once(app);
    // An early return here leaves no deep-link handler, no session restore and no hotkey.
    if (auto created = create_tray_icon(app); !created) return created;
    app.shell.on_deep_link([&app](std::vector<std::string> urls) { handle_deep_link(app, std::move(urls)); });
    // The restore is spawned, not awaited, so setup_app returns before the first refresh ends.
    app.runtime.spawn(restore_session(app));
    register_picker_shortcut(app);
    return {};
}

}  // namespace quorvane
