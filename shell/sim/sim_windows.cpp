// The simulated desktop's windows, screens and events to pages.
#include "sim/sim_format.h"
#include "sim/sim_shell.h"

namespace quorvane {
namespace {

std::string in_backticks(std::string_view label) { return "`" + std::string(label) + "`"; }

}  // namespace

// The caller holds mutex_; the returned pointer is invalidated by any insertion into or erasure
// from windows_. Labels are unique because create_window refuses duplicates.
SimWindow* SimShell::find_window(std::string_view label) {
    for (auto& window : windows_)
        if (window.settings.label == label) return &window;
    return nullptr;
}

Result<void> SimShell::create_window(const WindowSettings& settings) {
    return loop_.call([&]() -> Result<void> {
        std::lock_guard lock(mutex_);
        const auto record = add_record("create_window", settings.label);
        if (auto failure = failures_.take("create_window")) return refuse(record, *failure);
        if (find_window(settings.label))
            return refuse(record, "a window with label " + in_backticks(settings.label) + " already exists");
        // windows_ holds only open windows and loses entries on close, while created_ keeps every
        // creation, so reusing a closed label succeeds and appears twice in created_. The position
        // starts empty until set_window_position.
        windows_.push_back(SimWindow{settings, std::nullopt});
        created_.push_back(settings);
        return {};
    });
}

bool SimShell::has_window(std::string_view label) {
    return loop_.call([&] {
        std::lock_guard lock(mutex_);
        const auto record = add_record("has_window", std::string(label));
        const bool found = find_window(label) != nullptr;
        log_[record].detail += found ? " found" : " none";
        return found;
    });
}

Result<void> SimShell::close_window(std::string_view label) {
    // Set inside the loop call and read after it, which works because call waits for the lambda to
    // finish.
    bool last = false;
    auto closed = loop_.call([&]() -> Result<void> {
        std::lock_guard lock(mutex_);
        const auto record = add_record("close_window", std::string(label));
        if (auto failure = failures_.take("close_window")) return refuse(record, *failure);
        SimWindow* window = find_window(label);
        if (!window) return refuse(record, "no window with label " + in_backticks(label));
        // Erases by the index derived from the pointer; erasing keeps the remaining windows in
        // creation order.
        windows_.erase(windows_.begin() + (window - windows_.data()));
        // Closing the focused window leaves no window focused; focus does not pass to another.
        if (focused_ == label) focused_.reset();
        last = windows_.empty();
        return {};
    });
    // A refused close posts no events.
    if (!closed) return closed;
    // As a real desktop does: the destruction, then, for the last window, an exit request without status.
    loop_.post_event([this, label = std::string(label)] {
        add_record_now("window_destroyed", label);
        RunEvent destroyed = OtherRunEvent{};
        deliver(destroyed);
    });
    // With windows a and b, closing a raises only the destruction event; closing b then also
    // raises ExitRequested.
    if (last) raise_run_event(ExitRequested{});
    return {};
}

Result<void> SimShell::set_window_position(std::string_view label, LogicalPosition position) {
    return loop_.call([&]() -> Result<void> {
        std::lock_guard lock(mutex_);
        const auto record =
            add_record("set_window_position", std::string(label) + " " + sim_position(position.x, position.y));
        if (auto failure = failures_.take("set_window_position")) return refuse(record, *failure);
        SimWindow* window = find_window(label);
        if (!window) return refuse(record, "no window with label " + in_backticks(label));
        // The position is stored as given, with no check against the monitors.
        window->position = position;
        return {};
    });
}

Result<void> SimShell::focus_window(std::string_view label) {
    return loop_.call([&]() -> Result<void> {
        std::lock_guard lock(mutex_);
        const auto record = add_record("focus_window", std::string(label));
        if (auto failure = failures_.take("focus_window")) return refuse(record, *failure);
        if (!find_window(label)) return refuse(record, "no window with label " + in_backticks(label));
        focused_ = std::string(label);
        return {};
    });
}

Result<PhysicalPosition> SimShell::cursor_position() {
    return loop_.call([&]() -> Result<PhysicalPosition> {
        std::lock_guard lock(mutex_);
        // The detail shows the cursor as set by set_cursor even when the call then fails.
        const auto record = add_record("cursor_position", sim_position(cursor_.x, cursor_.y));
        if (auto failure = failures_.take("cursor_position")) {
            set_error(record, *failure);
            return fail(*failure);
        }
        return cursor_;
    });
}

std::vector<Monitor> SimShell::monitors() {
    return loop_.call([&] {
        std::lock_guard lock(mutex_);
        // No failure can be injected here; the detail is the number of monitors.
        add_record("monitors", std::to_string(monitors_.size()));
        return monitors_;
    });
}

Result<void> SimShell::emit(std::string_view event, const Json& payload) {
    // Runs directly on the caller's thread rather than through the loop, and the whole payload is
    // dumped into the record's detail.
    std::lock_guard lock(mutex_);
    const auto record = add_record("emit", std::string(event) + " " + payload.dump());
    if (auto failure = failures_.take("emit")) return refuse(record, *failure);
    emitted_.push_back(SimEmitted{std::string(event), payload});
    return {};
}

void SimShell::set_cursor(PhysicalPosition position) {
    std::lock_guard lock(mutex_);
    // Setup only: nothing is logged, and the value is what the next cursor_position returns.
    cursor_ = position;
}

void SimShell::set_monitors(std::vector<Monitor> monitors) {
    std::lock_guard lock(mutex_);
    monitors_ = std::move(monitors);
}

std::vector<std::string> SimShell::window_labels() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> labels;
    // Labels of open windows only, in creation order since closing erases without reordering.
    for (const auto& window : windows_) labels.push_back(window.settings.label);
    return labels;
}

std::optional<SimWindow> SimShell::window(std::string_view label) const {
    std::lock_guard lock(mutex_);
    for (const auto& window : windows_)
        if (window.settings.label == label) return window;
    return std::nullopt;
}

std::vector<WindowSettings> SimShell::created_windows() const {
    std::lock_guard lock(mutex_);
    return created_;
}

std::optional<std::string> SimShell::focused_window() const {
    std::lock_guard lock(mutex_);
    return focused_;
}

std::vector<SimEmitted> SimShell::emitted() const {
    std::lock_guard lock(mutex_);
    return emitted_;
}

}  // namespace quorvane
