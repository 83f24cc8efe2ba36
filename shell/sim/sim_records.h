#pragma once
// What the simulated desktop records of the program's use of it.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "shell.h"

namespace quorvane {

using SimClock = std::chrono::steady_clock;

// One entry of the ordered log of every effect: the operation (or desktop
// event) by name, its details in a short text, and how it went.
struct SimRecord {
    std::string op;
    std::string detail;
    std::optional<std::string> error;  // present: the operation failed with this text
    std::thread::id thread;            // the thread it ran on
    bool on_loop = false;              // that thread was the event loop's
    SimClock::time_point at;
};

struct SimWindow {
    WindowSettings settings;
    std::optional<LogicalPosition> position;  // the last position set
};

struct SimTrayIcon {
    std::string id;
    std::uint32_t width = 0, height = 0;  // of the image it was created with
    Menu menu;                            // the menu it shows now
};

struct SimNotification {
    std::string title, body;
    bool operator==(const SimNotification&) const = default;
};

struct SimEmitted {
    std::string event;
    Json payload;
    bool operator==(const SimEmitted&) const = default;
};

struct SimClipboardAttempt {
    SimClock::time_point at;
    bool opened = false;
    std::thread::id thread;
};

struct SimKeyBatch {
    std::vector<KeyInput> inputs;
    SimClock::time_point at;
    std::thread::id thread;
};

struct SimForegroundCall {
    WindowHandle window = 0;
    SimClock::time_point at;
};

// A later process's arguments and working directory.
struct SimLaunch {
    std::vector<std::string> args;
    std::string cwd;
    bool operator==(const SimLaunch&) const = default;
};

// How the desktop answers set_foreground_window for a non-null window.
enum class ForegroundBehaviour {
    Immediately,  // the window is in front at once
    AfterDelay,   // accepted; the window comes to the front after the set delay
    Never,        // refused, as for a window that has been closed
};

}  // namespace quorvane
