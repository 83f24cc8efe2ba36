/*
 * Pastes a snippet by running the copy step, bringing back the window recorded when the picker
 * opened, and closing the picker. Ctrl+V is then sent from a blocking worker, so the coroutine's
 * own thread never sleeps.
 */
#include "paste.h"

#include <thread>

#include "copy_snippet.h"
#include "picker.h"

namespace quorvane {

void send_paste_keystrokes(Shell& shell, std::optional<WindowHandle> target) {
    if (target) {
        // There are at most ten checks, about 500 ms in all, and the keys go out even if the
        // target never comes to the front.
        for (int check = 0; check < FOREGROUND_POLL_COUNT; ++check) {
            std::this_thread::sleep_for(FOREGROUND_POLL_INTERVAL);
            if (shell.foreground_window() == *target) break;
        }
    } else {
        std::this_thread::sleep_for(NO_TARGET_PASTE_DELAY);
    }
    (void)shell.send_key_inputs(PASTE_KEYS);
}

Task<Result<std::string>> paste_snippet(std::int64_t id, App& app, AppState& state) {
    auto title = copy_snippet(id, app, state);
    if (!title) co_return fail(title.error());

    // The window is copied once, so a picker opened meanwhile cannot change it.
    const std::optional<WindowHandle> target = state.prev_hwnd.copy();
    if (target) (void)app.shell.set_foreground_window(*target);
    if (app.shell.has_window(PICKER_LABEL)) (void)app.shell.close_window(PICKER_LABEL);

    Shell& shell = app.shell;
    auto keystrokes = [&shell, target] { send_paste_keystrokes(shell, target); };
    const auto joined = co_await app.runtime.spawn_blocking(std::move(keystrokes));
    if (!joined) co_return fail(joined.error());
    co_return std::move(title);
}

}  // namespace quorvane
