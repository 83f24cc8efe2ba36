#include "key_records.h"

namespace quorvane {
namespace {

// keysymdef.h values, so that this file needs no X header.
constexpr std::uint32_t KEYSYM_CONTROL_L = 0xffe3;

}  // namespace

std::optional<std::uint32_t> virtual_key_keysym(std::uint16_t virtual_key) {
    if (virtual_key == VK_CONTROL_KEY) return KEYSYM_CONTROL_L;
    // Virtual keys name letters by their upper-case code; the key's own keysym
    // is the lower-case one (the upper-case keysym would need Shift).
    if (virtual_key >= 'A' && virtual_key <= 'Z') return virtual_key - 'A' + 'a';
    if (virtual_key >= '0' && virtual_key <= '9') return virtual_key;  // XK_0..XK_9 are the ASCII codes
    return std::nullopt;
}

std::vector<KeyStroke> key_strokes(std::span<const KeyInput> inputs) {
    std::vector<KeyStroke> strokes;
    strokes.reserve(inputs.size());
    for (const auto& input : inputs) {
        const auto keysym = virtual_key_keysym(input.virtual_key);
        if (!keysym) continue;
        strokes.push_back({*keysym, (input.flags & KEY_EVENT_KEYUP) == 0});
    }
    return strokes;
}

}  // namespace quorvane
