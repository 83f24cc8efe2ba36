#pragma once
#include <string_view>

#include "app.h"
#include "result.h"
#include "shell.h"

namespace quorvane {

inline constexpr Hotkey PICKER_HOTKEY{.alt = true, .key = 'V'};

// In the application-data folder of APP_IDENTIFIER; anything of that name counts.
inline constexpr std::string_view AUTOSTART_MARKER = ".autostart_initialized";

// The setup hook, run once on the event loop when it is ready: start at login
// on the first run, the tray icon with its first menu, the deep-link
// subscription, the session restore and Alt+V. Only the tray icon can make it
// fail; a hotkey that cannot be registered is one line on standard error.
Result<void> setup_app(App& app);

// Switches start at login on once per user: when no marker is found, it
// switches it on and writes the marker. Every failure is ignored.
void enable_autostart_once(App& app);

}  // namespace quorvane
