#pragma once
#include "app.h"
#include "result.h"

namespace quorvane {

inline constexpr std::string_view SETUP_WINDOW_LABEL = "setup";

// Creates the "setup" window with the setup page; never touches one that exists.
Result<void> open_setup_window(App& app);

}  // namespace quorvane
