/*
 * Puts text on the system clipboard through the shell, serialised by the state's clipboard lock.
 * Opening is retried because another program may hold the clipboard, and the clipboard is closed
 * after every write attempt, whether or not the write succeeded.
 */
#include "clipboard_write.h"

#include <mutex>
#include <string>
#include <thread>

namespace quorvane {
namespace {

// Another program may hold the clipboard open for a moment.
bool open_with_retries(Shell& shell) {
    for (int attempt = 1; attempt <= CLIPBOARD_OPEN_ATTEMPTS; ++attempt) {
        if (shell.open_clipboard()) return true;
        // Six attempts with 5 ms pauses wait at most 25 ms in total, because no pause follows the
        // last attempt.
        if (attempt < CLIPBOARD_OPEN_ATTEMPTS) std::this_thread::sleep_for(CLIPBOARD_RETRY_PAUSE);
    }
    return false;
}

}  // namespace

Result<void> write_clipboard_text(Shell& shell, AppState& state, std::string_view text) {
    std::lock_guard guard(state.clipboard_lock);
    if (!open_with_retries(shell)) return fail(std::string(CLIPBOARD_HELD_TEXT));
    const auto placed = shell.set_clipboard_text(text);
    shell.close_clipboard();
    if (!placed) return fail(std::string(CLIPBOARD_SET_FAILED_TEXT));
    return {};
}

}  // namespace quorvane
