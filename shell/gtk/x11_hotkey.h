#pragma once
// The global hotkey: a key grab on the X root window for every NumLock and
// CapsLock variant, delivered as one press and one release per key press.
// Every member runs on the event loop only (GDK's display and root window).
#include <functional>
#include <memory>

#include "shell.h"

namespace quorvane {

class X11Hotkeys {
public:
    X11Hotkeys();
    ~X11Hotkeys();  // releases every grab
    X11Hotkeys(const X11Hotkeys&) = delete;
    X11Hotkeys& operator=(const X11Hotkeys&) = delete;

    // Refused when this hotkey is registered already or another client holds
    // the key; the handler runs on the event loop.
    Result<void> add(const Hotkey& hotkey, std::function<void(HotkeyState)> handler);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace quorvane
