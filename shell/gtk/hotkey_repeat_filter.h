#pragma once
// One press and one release per physical press of a hotkey. A held key makes
// the X server repeat its press every few dozen milliseconds; GDK's
// detectable auto-repeat removes the fake releases between them but not the
// presses, so every press after the first is dropped until the release.
#include <utility>

namespace quorvane {

class HotkeyRepeatFilter {
public:
    // True for the first press since the last release.
    bool press() { return !std::exchange(down_, true); }
    // True when the key was down. A release without a press (the key was held
    // before the grab was made) is dropped, so the handler never sees one alone.
    bool release() { return std::exchange(down_, false); }
    bool down() const { return down_; }

private:
    bool down_ = false;
};

}  // namespace quorvane
