#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "app.h"

namespace quorvane {

inline constexpr std::string_view TRAY_ICON_ID = "main";

// Rebuilds the tray menu for the state as it is now; failures are one "tray: " line.
void rebuild_tray_menu(App& app);

// At most `max_chars` code points of `text`.
std::string truncate_label(std::string_view text, std::size_t max_chars);

// A click on a tray menu item.
void handle_tray_menu_event(App& app, std::string_view id);

}  // namespace quorvane
