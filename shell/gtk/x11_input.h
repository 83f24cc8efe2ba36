#pragma once
// The window in front, bringing one back, synthesised keys and the pointer,
// through an X connection of this object's own (never GDK's), so that every
// member may be called from any thread. Calls are serialised inside.
#include <memory>
#include <span>

#include "shell.h"

namespace quorvane {

class X11Input {
public:
    // Opens the connection to $DISPLAY lazily, at the first call.
    X11Input();
    ~X11Input();
    X11Input(const X11Input&) = delete;
    X11Input& operator=(const X11Input&) = delete;

    // The root window's _NET_ACTIVE_WINDOW; 0 when none or no display.
    WindowHandle foreground_window();
    // A _NET_ACTIVE_WINDOW request for `window`; false for 0 or no display.
    bool set_foreground_window(WindowHandle window);
    // Each record becomes one XTest key event; the count of events sent.
    std::size_t send_key_inputs(std::span<const KeyInput> inputs);
    // The pointer on the root window, in physical pixels.
    Result<PhysicalPosition> cursor_position();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace quorvane
