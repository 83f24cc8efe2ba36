#pragma once
// Synthesised key records, as the program writes them (Windows virtual keys),
// turned into the X key strokes that stand for them.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "shell.h"

namespace quorvane {

// An X keysym (the values of X11/keysymdef.h) pressed or released.
struct KeyStroke {
    std::uint32_t keysym = 0;
    bool press = true;

    bool operator==(const KeyStroke&) const = default;
};

// Control, and the letters and digits by their code; none for any other key.
std::optional<std::uint32_t> virtual_key_keysym(std::uint16_t virtual_key);

// One stroke a record, in order; a record for an unknown key is left out.
std::vector<KeyStroke> key_strokes(std::span<const KeyInput> inputs);

}  // namespace quorvane
