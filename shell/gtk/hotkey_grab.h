#pragma once
// What a global hotkey's X key grab is made of: the key's keysym, the
// modifier bits, and the grabs needed so that NumLock and CapsLock do not
// stop the hotkey (X matches a grab's modifiers exactly).
#include <cstdint>
#include <vector>

#include "shell.h"

namespace quorvane {

// X modifier bits (X11/X.h values), so that this file needs no X header.
inline constexpr unsigned X_SHIFT_MASK = 1u << 0;
inline constexpr unsigned X_LOCK_MASK = 1u << 1;
inline constexpr unsigned X_CONTROL_MASK = 1u << 2;
inline constexpr unsigned X_MOD1_MASK = 1u << 3;  // Alt
inline constexpr unsigned X_MOD4_MASK = 1u << 6;  // Super
inline constexpr unsigned X_KEY_MODIFIERS = 0xffu;  // Shift, Lock, Control, Mod1..Mod5; not the buttons

// The keysym of the hotkey's key: the lower-case letter for a letter, the
// digit for a digit; anything else is refused.
Result<std::uint32_t> hotkey_keysym(const Hotkey& hotkey);

// Alt is Mod1 and Super is Mod4, as X keyboards map them.
unsigned hotkey_modifiers(const Hotkey& hotkey);

// The modifier sets to grab: `modifiers` with every combination of CapsLock
// and NumLock (`num_lock`: NumLock's bit, 0 when no key has it), each once.
std::vector<unsigned> grab_variants(unsigned modifiers, unsigned num_lock);

// Whether a key event's state is the hotkey's modifiers, whatever CapsLock,
// NumLock and the pointer buttons are.
bool state_matches(unsigned event_state, unsigned modifiers, unsigned num_lock);

}  // namespace quorvane
