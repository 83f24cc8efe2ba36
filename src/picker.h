#pragma once
#include <string_view>

#include "app.h"
#include "shell.h"

namespace quorvane {

inline constexpr std::string_view PICKER_LABEL = "picker";
inline constexpr std::string_view PICKER_PAGE = "picker-window/index.html";

WindowSettings picker_window_settings();

// Toggles the picker: closes an open one; otherwise records the window in
// front in `prev_hwnd`, creates a new picker, centres it on the monitor under
// the cursor and focuses it. Every failure is dropped.
void show_picker(App& app);

// The Alt+V handler: a press toggles the picker, a release does nothing.
void on_picker_shortcut(App& app, HotkeyState state);

}  // namespace quorvane
