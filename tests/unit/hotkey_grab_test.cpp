#include "hotkey_grab.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "hotkey_repeat_filter.h"

namespace quorvane {
namespace {

constexpr unsigned MOD2 = 1u << 4;    // where NumLock usually is
constexpr unsigned BUTTON1 = 1u << 8;  // a pointer button in an event's state

std::vector<unsigned> sorted(std::vector<unsigned> masks) {
    std::sort(masks.begin(), masks.end());
    return masks;
}

TEST(HotkeyGrab, KeysymIsTheLowerCaseLetterOrTheDigit) {
    EXPECT_EQ(hotkey_keysym({.alt = true, .key = 'V'}), 'v');
    EXPECT_EQ(hotkey_keysym({.key = 'A'}), 'a');
    EXPECT_EQ(hotkey_keysym({.key = '7'}), '7');
    for (const char key : {'v', '!', ' ', '\0', '@', '['}) {
        SCOPED_TRACE(static_cast<int>(key));
        EXPECT_FALSE(hotkey_keysym({.alt = true, .key = key}).has_value());
    }
}

TEST(HotkeyGrab, ModifiersAsXMapsThem) {
    EXPECT_EQ(hotkey_modifiers({.alt = true, .key = 'V'}), X_MOD1_MASK);
    EXPECT_EQ(hotkey_modifiers({.key = 'V'}), 0u);
    EXPECT_EQ(hotkey_modifiers({.alt = true, .control = true, .shift = true, .super = true, .key = 'V'}),
              X_MOD1_MASK | X_CONTROL_MASK | X_SHIFT_MASK | X_MOD4_MASK);
}

TEST(HotkeyGrab, EveryCapsLockAndNumLockCombinationOnce) {
    EXPECT_EQ(sorted(grab_variants(X_MOD1_MASK, MOD2)),
              (std::vector<unsigned>{X_MOD1_MASK, X_MOD1_MASK | X_LOCK_MASK, X_MOD1_MASK | MOD2,
                                     X_MOD1_MASK | MOD2 | X_LOCK_MASK}));
    // No key carries NumLock: two grabs, not the same two twice.
    EXPECT_EQ(sorted(grab_variants(X_MOD1_MASK, 0)), (std::vector<unsigned>{X_MOD1_MASK, X_MOD1_MASK | X_LOCK_MASK}));
    // NumLock shares the bit of a modifier the hotkey needs: that bit is not optional.
    EXPECT_EQ(sorted(grab_variants(X_MOD1_MASK | X_MOD4_MASK, X_MOD4_MASK)),
              (std::vector<unsigned>{X_MOD1_MASK | X_MOD4_MASK, X_MOD1_MASK | X_MOD4_MASK | X_LOCK_MASK}));
}

TEST(HotkeyGrab, StateMatchesWhateverTheLocksAndButtons) {
    struct Case {
        unsigned state;
        bool matches;
    };
    const Case cases[] = {
        {X_MOD1_MASK, true},
        {X_MOD1_MASK | X_LOCK_MASK, true},
        {X_MOD1_MASK | MOD2, true},
        {X_MOD1_MASK | MOD2 | X_LOCK_MASK | BUTTON1, true},
        {0, false},
        {X_LOCK_MASK | MOD2, false},
        {X_MOD1_MASK | X_SHIFT_MASK, false},
        {X_MOD1_MASK | X_CONTROL_MASK | MOD2, false},
        {X_MOD1_MASK | (1u << 5), false},  // Mod3 is not ignored
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        EXPECT_EQ(state_matches(c.state, X_MOD1_MASK, MOD2), c.matches);
    }
    // Without a NumLock key, Mod2 is an ordinary modifier.
    EXPECT_FALSE(state_matches(X_MOD1_MASK | MOD2, X_MOD1_MASK, 0));
}

// What the handler sees for a sequence of X events: true a press, false a release.
std::vector<bool> delivered(const std::vector<bool>& events) {
    HotkeyRepeatFilter filter;
    std::vector<bool> out;
    for (const bool press : events)
        if (press ? filter.press() : filter.release()) out.push_back(press);
    return out;
}

TEST(HotkeyRepeatFilter, OnePressAndOneReleasePerPhysicalPress) {
    // A 1.5 s hold: the first press, then about 23 repeated presses, one release.
    std::vector<bool> held(24, true);
    held.push_back(false);
    EXPECT_EQ(delivered(held), (std::vector<bool>{true, false}));

    EXPECT_EQ(delivered({true, false, true, true, false}), (std::vector<bool>{true, false, true, false}));
    // A key held before the grab: its release alone is dropped, and so is a second release.
    EXPECT_EQ(delivered({false, true, false, false}), (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace quorvane
