/*
 * Tests the translation of recorded key inputs into X key strokes. Virtual keys for letters and
 * digits map to lower-case or digit keysyms and Control maps to CONTROL_L. Other keys drop out,
 * and only the key-up flag marks a release.
 */
#include "key_records.h"

#include <gtest/gtest.h>

#include <vector>

namespace quorvane {
namespace {

constexpr std::uint32_t CONTROL_L = 0xffe3;

TEST(KeyRecords, PasteBecomesControlVPressedAndReleasedInOrder) {
    const std::vector<KeyInput> paste = {
        {.virtual_key = VK_CONTROL_KEY},
        {.virtual_key = VK_V_KEY},
        {.virtual_key = VK_V_KEY, .flags = KEY_EVENT_KEYUP},
        {.virtual_key = VK_CONTROL_KEY, .flags = KEY_EVENT_KEYUP},
    };
    // Each stroke is a keysym plus whether it is a press, kept in input order.
    const std::vector<KeyStroke> expected = {{CONTROL_L, true}, {'v', true}, {'v', false}, {CONTROL_L, false}};
    EXPECT_EQ(key_strokes(paste), expected);
}

// Upper-case letters and digits are probed at both ends and just outside them ('@' and '[' around
// the letters, '/' and ':' around the digits). 0x5A + 0x100 checks that a code whose low byte is
// 'Z' is not taken for 'Z'.
TEST(KeyRecords, LettersAndDigitsByTheirCodeOtherKeysNone) {
    struct Case {
        std::uint16_t virtual_key;
        std::optional<std::uint32_t> keysym;
    };
    const Case cases[] = {
        {'A', 'a'}, {'Z', 'z'}, {'0', '0'}, {'9', '9'}, {VK_CONTROL_KEY, CONTROL_L},
        // Lower-case codes are other virtual keys (0x61 is the keypad's 1), not letters.
        {'a', std::nullopt}, {'z', std::nullopt},
        {'@', std::nullopt}, {'[', std::nullopt}, {'/', std::nullopt}, {':', std::nullopt},
        {0x00, std::nullopt}, {0x0D, std::nullopt}, {0x10, std::nullopt}, {0x12, std::nullopt},
        {0x5A + 0x100, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.virtual_key);
        EXPECT_EQ(virtual_key_keysym(c.virtual_key), c.keysym);
    }
}

TEST(KeyRecords, UnknownKeysAreLeftOutAndOnlyTheKeyUpBitMeansRelease) {
    const std::vector<KeyInput> inputs = {
        {.virtual_key = 0x0D},                             // Return: unknown
        {.virtual_key = 'Q', .flags = 0x0001},             // an extended-key bit alone: still a press
        {.virtual_key = 0x10, .flags = KEY_EVENT_KEYUP},   // Shift: unknown
        {.virtual_key = 'Q', .flags = 0x0001 | KEY_EVENT_KEYUP},
        {.virtual_key = '5', .scan_code = 0x06, .time = 99, .extra_info = 7},
    };
    // Return and Shift vanish, the extended bit 0x0001 alone leaves Q a press, and the scan code,
    // time and extra info do not change the '5' press.
    const std::vector<KeyStroke> expected = {{'q', true}, {'q', false}, {'5', true}};
    EXPECT_EQ(key_strokes(inputs), expected);
    // Input made only of unknown keys yields an empty list, not an error.
    EXPECT_TRUE(key_strokes(std::vector<KeyInput>{{.virtual_key = 0x0D}}).empty());
}

}  // namespace
}  // namespace quorvane
