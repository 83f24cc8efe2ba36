#include "setup_app.h"

#include "diagnostics.h"
#include "picker.h"

namespace quorvane {
namespace {

void register_picker_shortcut(App& app) {
    const auto registered =
        app.shell.register_hotkey(PICKER_HOTKEY, [&app](HotkeyState state) { on_picker_shortcut(app, state); });
    if (!registered) write_diagnostic("Alt+V shortcut registration failed: " + registered.error());
}

}  // namespace

Result<void> setup_app(App& app) {
    register_picker_shortcut(app);
    return {};
}

}  // namespace quorvane
