#pragma once
#include "app.h"
#include "result.h"
#include "shell.h"

namespace quorvane {

inline constexpr Hotkey PICKER_HOTKEY{.alt = true, .key = 'V'};

// The setup hook, run once on the event loop when it is ready. So far it
// registers Alt+V; a registration that fails is written to standard error and
// the hook still succeeds.
Result<void> setup_app(App& app);

}  // namespace quorvane
