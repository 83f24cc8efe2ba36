// The simulated desktop's clipboard, which another program may hold.
#include <algorithm>

#include "sim/sim_shell.h"

namespace quorvane {

// Runs on the event loop. An injected failure is checked first. Otherwise a held clipboard
// refuses, and a counted hold uses up one refusal, so hold_clipboard(2) refuses two opens and lets
// the third through. Every attempt, opened or not, goes into clipboard_attempts_ with the record's
// time and the thread the work ran on.
bool SimShell::open_clipboard() {
    return loop_.call([&] {
        std::lock_guard lock(mutex_);
        const auto record = add_record("open_clipboard");
        bool opened = false;
        if (auto failure = failures_.take("open_clipboard")) {
            set_error(record, *failure);
        } else if (clipboard_held_ != 0) {
            // A negative count means held for good and is never decremented.
            if (clipboard_held_ > 0) --clipboard_held_;
            set_error(record, "held by another program");
        } else {
            opened = true;
            clipboard_open_ = true;
        }
        clipboard_attempts_.push_back(SimClipboardAttempt{log_[record].at, opened, std::this_thread::get_id()});
        return opened;
    });
}

Result<void> SimShell::set_clipboard_text(std::string_view text) {
    return loop_.call([&]() -> Result<void> {
        std::lock_guard lock(mutex_);
        // The text may be a decrypted snippet: the log keeps only its size.
        const auto record = add_record("set_clipboard_text", std::to_string(text.size()) + " bytes");
        if (auto failure = failures_.take("set_clipboard_text")) return refuse(record, *failure);
        // A write needs a prior successful open_clipboard. The injected failure is taken before
        // this test, so it wins even when the clipboard is closed.
        if (!clipboard_open_) return refuse(record, "the clipboard is not open");
        // clipboard_ keeps only the latest text, while clipboard_texts_ keeps every successful
        // write in order.
        clipboard_ = std::string(text);
        clipboard_texts_.emplace_back(text);
        return {};
    });
}

void SimShell::close_clipboard() {
    loop_.call([&] {
        std::lock_guard lock(mutex_);
        const auto record = add_record("close_clipboard");
        // Closing a clipboard that is not open is logged as an error, but the call still returns
        // normally and leaves it closed.
        if (!clipboard_open_) set_error(record, "the clipboard was not open");
        clipboard_open_ = false;
    });
}

void SimShell::hold_clipboard(std::optional<int> attempts) {
    std::lock_guard lock(mutex_);
    // With no value the hold lasts for good (-1). A count is clamped at zero, so a negative count
    // releases the clipboard. This runs on the caller's thread, not through the loop.
    clipboard_held_ = attempts ? std::max(*attempts, 0) : -1;
}

void SimShell::release_clipboard() { hold_clipboard(0); }

std::vector<SimClipboardAttempt> SimShell::clipboard_attempts() const {
    std::lock_guard lock(mutex_);
    return clipboard_attempts_;
}

std::vector<std::string> SimShell::clipboard_texts() const {
    std::lock_guard lock(mutex_);
    return clipboard_texts_;
}

std::optional<std::string> SimShell::clipboard_text() const {
    std::lock_guard lock(mutex_);
    return clipboard_;
}

bool SimShell::clipboard_is_open() const {
    std::lock_guard lock(mutex_);
    return clipboard_open_;
}

}  // namespace quorvane
