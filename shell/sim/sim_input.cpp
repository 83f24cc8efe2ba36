// The simulated desktop's foreground window, synthesised keys and hotkeys.
#include "sim/sim_shell.h"

namespace quorvane {
namespace {

std::string handle_text(WindowHandle window) { return std::to_string(window); }

}  // namespace

// Callers hold mutex_. A pending AfterDelay switch takes effect only when a later query or call
// finds its due time passed. Nothing changes on its own when the delay runs out.
void SimShell::settle_foreground(SimClock::time_point now) {
    if (foreground_pending_ && now >= foreground_pending_->second) {
        foreground_ = foreground_pending_->first;
        foreground_pending_.reset();
    }
}

// Unlike the clipboard calls, this runs on the caller's thread under mutex_. A due pending switch
// is settled before logging, so the record shows the window actually returned. Each query time is
// also kept for foreground_queries.
WindowHandle SimShell::foreground_window() {
    std::lock_guard lock(mutex_);
    const auto now = SimClock::now();
    settle_foreground(now);
    add_record("foreground_window", handle_text(foreground_));
    foreground_queries_.push_back(now);
    return foreground_;
}

bool SimShell::set_foreground_window(WindowHandle window) {
    std::lock_guard lock(mutex_);
    const auto record = add_record("set_foreground_window", handle_text(window));
    const auto now = log_[record].at;
    // The call is kept before any failure check, so refused calls are listed too.
    foreground_calls_.push_back(SimForegroundCall{window, now});
    if (auto failure = failures_.take("set_foreground_window")) {
        set_error(record, *failure);
        return false;
    }
    // Handle 0 means no window and is refused whatever the behaviour.
    if (window == 0) {
        set_error(record, "no window");
        return false;
    }
    switch (foreground_behaviour_) {
        case ForegroundBehaviour::Immediately:
            foreground_ = window;
            foreground_pending_.reset();
            return true;
        case ForegroundBehaviour::AfterDelay:
            // This replaces any earlier pending switch. foreground_ keeps its old value until
            // settled. With a delay of 200 ms, queries in the next 200 ms still return the
            // previous window.
            foreground_pending_.emplace(window, now + foreground_delay_);
            return true;
        case ForegroundBehaviour::Never:
            set_error(record, "the window is gone");
            return false;
    }
    // Reached only for a value outside the three behaviours.
    return false;
}

std::size_t SimShell::send_key_inputs(std::span<const KeyInput> inputs) {
    std::lock_guard lock(mutex_);
    const auto record = add_record("send_key_inputs", std::to_string(inputs.size()) + " records");
    if (auto failure = failures_.take("send_key_inputs")) {
        set_error(record, *failure);
        return 0;
    }
    // The inputs are copied, so the caller's span need not outlive the call. The count returned is
    // either all inputs or, on an injected failure, zero.
    key_batches_.push_back(
        SimKeyBatch{std::vector<KeyInput>(inputs.begin(), inputs.end()), log_[record].at, std::this_thread::get_id()});
    return inputs.size();
}

Result<void> SimShell::register_hotkey(const Hotkey& hotkey, std::function<void(HotkeyState)> handler) {
    return loop_.call([&]() -> Result<void> {
        std::lock_guard lock(mutex_);
        const auto record = add_record("register_hotkey", hotkey.text());
        if (auto failure = failures_.take("register_hotkey")) return refuse(record, *failure);
        // Duplicates are found with Hotkey's ==. The first registration stays and the second is
        // refused.
        for (const auto& entry : hotkeys_)
            if (entry.hotkey == hotkey) return refuse(record, "hotkey " + hotkey.text() + " is already registered");
        hotkeys_.push_back(HotkeyEntry{hotkey, std::move(handler)});
        return {};
    });
}

bool SimShell::press_hotkey(HotkeyState state) {
    std::optional<HotkeyEntry> entry;
    {
        std::lock_guard lock(mutex_);
        // Only the most recently registered hotkey can be pressed. Its entry is copied so that the
        // handler later runs without mutex_ held.
        if (!hotkeys_.empty()) entry = hotkeys_.back();
    }
    if (!entry) return false;
    // False when no hotkey is registered, or when the loop has ended and the event was dropped.
    return loop_.post_event([this, entry = std::move(*entry), state] {
        add_record_now("hotkey_event",
                       entry.hotkey.text() + (state == HotkeyState::Pressed ? " pressed" : " released"));
        if (entry.handler) entry.handler(state);
    });
}

// Sets the front window directly and cancels any pending switch, with no log record, behaviour or
// failure check.
void SimShell::set_foreground(WindowHandle window) {
    std::lock_guard lock(mutex_);
    foreground_ = window;
    foreground_pending_.reset();
}

void SimShell::set_foreground_behaviour(ForegroundBehaviour behaviour, SimClock::duration delay) {
    std::lock_guard lock(mutex_);
    foreground_behaviour_ = behaviour;
    foreground_delay_ = delay;
}

std::vector<SimForegroundCall> SimShell::set_foreground_calls() const {
    std::lock_guard lock(mutex_);
    return foreground_calls_;
}

std::vector<SimClock::time_point> SimShell::foreground_queries() const {
    std::lock_guard lock(mutex_);
    return foreground_queries_;
}

std::vector<SimKeyBatch> SimShell::key_batches() const {
    std::lock_guard lock(mutex_);
    return key_batches_;
}

std::vector<Hotkey> SimShell::hotkeys() const {
    std::lock_guard lock(mutex_);
    std::vector<Hotkey> registered;
    for (const auto& entry : hotkeys_) registered.push_back(entry.hotkey);
    return registered;
}

}  // namespace quorvane
