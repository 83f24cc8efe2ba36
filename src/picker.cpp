/*
 * Builds the picker window's fixed settings and toggles the picker from the shortcut. It records
 * the window in front before the picker exists, so paste_snippet can later return to it. It then
 * places the picker on the monitor under the cursor when that monitor is found.
 */
#include "picker.h"

#include <string>

#include "config.h"
#include "picker_position.h"

namespace quorvane {

WindowSettings picker_window_settings() {
    WindowSettings settings;
    settings.label = std::string(PICKER_LABEL);
    settings.page = std::string(PICKER_PAGE);
    settings.title = std::string(PRODUCT_NAME);
    settings.width = PICKER_WIDTH;
    settings.height = PICKER_HEIGHT;
    settings.resizable = false;
    settings.decorations = false;
    settings.always_on_top = true;
    settings.always_on_bottom = false;
    settings.skip_taskbar = true;
    settings.centered = true;
    return settings;
}

void show_picker(App& app) {
    Shell& shell = app.shell;
    // A second press while the picker is open closes it.
    if (shell.has_window(PICKER_LABEL)) {
        (void)shell.close_window(PICKER_LABEL);
        return;
    }

    // Recorded before the picker exists, so it is the window the user was in.
    const WindowHandle in_front = shell.foreground_window();
    // The record is replaced before creation, so it stays replaced even when creation then fails.
    app.state.prev_hwnd.replace(in_front);

    if (!shell.create_window(picker_window_settings())) return;

    // The position is only set when the cursor and a monitor holding it are both found; otherwise
    // the centred setting stands.
    if (const auto cursor = shell.cursor_position()) {
        const auto monitors = shell.monitors();
        if (const auto position = picker_position(*cursor, monitors)) {
            (void)shell.set_window_position(PICKER_LABEL, *position);
        }
    }
    (void)shell.focus_window(PICKER_LABEL);
}

void on_picker_shortcut(App& app, HotkeyState state) {
    if (state == HotkeyState::Pressed) show_picker(app);
}

}  // namespace quorvane
