/*
 * Turns a Hotkey into the keysym and X modifier bits of its key grab, lists the lock-bit
 * combinations to grab so that CapsLock and NumLock do not block it, and checks an event's state
 * against the hotkey's modifiers with those locks masked out. grab_variants and state_matches must
 * be given the same num_lock so that they ignore the same bits.
 */
#include "hotkey_grab.h"

#include <algorithm>

namespace quorvane {
namespace {

// The lock bits that a grab must not care about; a bit the hotkey itself
// uses stays significant.
unsigned ignored_locks(unsigned modifiers, unsigned num_lock) {
    // Example: Control (4) with NumLock on Mod2 (16) gives (2 | 16) & ~4 & 0xff = 18, so Lock and
    // Mod2 are ignored.
    return (X_LOCK_MASK | num_lock) & ~modifiers & X_KEY_MODIFIERS;
}

}  // namespace

Result<std::uint32_t> hotkey_keysym(const Hotkey& hotkey) {
    const char key = hotkey.key;
    // 'K' (75) becomes 107, the keysym of k; lower-case letters are refused.
    if (key >= 'A' && key <= 'Z') return static_cast<std::uint32_t>(key - 'A' + 'a');
    if (key >= '0' && key <= '9') return static_cast<std::uint32_t>(key);
    return fail("a hotkey's key must be an upper-case letter or a digit");
}

unsigned hotkey_modifiers(const Hotkey& hotkey) {
    unsigned mask = 0;
    if (hotkey.alt) mask |= X_MOD1_MASK;
    if (hotkey.control) mask |= X_CONTROL_MASK;
    if (hotkey.shift) mask |= X_SHIFT_MASK;
    if (hotkey.super) mask |= X_MOD4_MASK;
    return mask;
}

std::vector<unsigned> grab_variants(unsigned modifiers, unsigned num_lock) {
    const unsigned locks = ignored_locks(modifiers, num_lock);
    std::vector<unsigned> variants;
    // Control with num_lock 16 gives 4, 6, 20 and 22; with num_lock 0 the repeats are skipped,
    // leaving only 4 and 6.
    for (const unsigned extra : {0u, X_LOCK_MASK, num_lock, num_lock | X_LOCK_MASK}) {
        const unsigned variant = modifiers | (extra & locks);
        if (std::find(variants.begin(), variants.end(), variant) == variants.end()) variants.push_back(variant);
    }
    return variants;
}

bool state_matches(unsigned event_state, unsigned modifiers, unsigned num_lock) {
    // Example: state 0x116 (Button1, Lock, Control, Mod2) & 0xff & ~18 = 4, which matches Control.
    return (event_state & X_KEY_MODIFIERS & ~ignored_locks(modifiers, num_lock)) == modifiers;
}

}  // namespace quorvane
