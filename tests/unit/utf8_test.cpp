#include "utf8.h"

#include <gtest/gtest.h>

#include "crypto_test_support.h"

namespace quorvane {
namespace {

using test::from_hex;

TEST(Utf8, AcceptsWellFormedText) {
    const char* const valid[] = {
        "",
        "7f",
        "546869732069732061736369692c206c6f6e676572207468616e206f6e6520776f7264",
        "c280",            // U+0080, smallest two-byte
        "dfbf",            // U+07FF
        "e0a080",          // U+0800, smallest three-byte
        "ed9fbf",          // U+D7FF, just below the surrogates
        "ee8080",          // U+E000, just above them
        "efbfbf",          // U+FFFF
        "f0908080",        // U+10000, smallest four-byte
        "f48fbfbf",        // U+10FFFF, the largest
        "e282ac20f09f9880",  // euro sign, space, emoji
        "41424344454647c3a9",  // multibyte right after an ASCII word
    };
    for (const char* hex : valid) {
        const auto bytes = from_hex(hex);
        const auto r = validate_utf8(bytes);
        EXPECT_TRUE(r.has_value()) << hex << ": " << r.error();
    }
}

TEST(Utf8, DescribesTheFirstInvalidSequence) {
    struct Case {
        const char* hex;
        const char* error;
    };
    const Case cases[] = {
        {"ff", "invalid utf-8 sequence of 1 bytes from index 0"},
        {"80", "invalid utf-8 sequence of 1 bytes from index 0"},       // lone continuation
        {"c0", "invalid utf-8 sequence of 1 bytes from index 0"},       // never a lead, even at the end
        {"c080", "invalid utf-8 sequence of 1 bytes from index 0"},     // overlong NUL
        {"c1bf", "invalid utf-8 sequence of 1 bytes from index 0"},     // overlong
        {"c241", "invalid utf-8 sequence of 1 bytes from index 0"},
        {"e0809f", "invalid utf-8 sequence of 1 bytes from index 0"},   // overlong three-byte
        {"e28241", "invalid utf-8 sequence of 2 bytes from index 0"},
        {"eda080", "invalid utf-8 sequence of 1 bytes from index 0"},   // surrogate U+D800
        {"edbfbf", "invalid utf-8 sequence of 1 bytes from index 0"},   // surrogate U+DFFF
        {"f08f8080", "invalid utf-8 sequence of 1 bytes from index 0"}, // overlong four-byte
        {"f4908080", "invalid utf-8 sequence of 1 bytes from index 0"}, // U+110000
        {"f5808080", "invalid utf-8 sequence of 1 bytes from index 0"},
        {"f09f41", "invalid utf-8 sequence of 2 bytes from index 0"},
        {"f09f9841", "invalid utf-8 sequence of 3 bytes from index 0"},
        {"f09f98f09f9880", "invalid utf-8 sequence of 3 bytes from index 0"},
        {"e2", "incomplete utf-8 byte sequence from index 0"},
        {"e282", "incomplete utf-8 byte sequence from index 0"},
        {"f09f98", "incomplete utf-8 byte sequence from index 0"},
        {"e0", "incomplete utf-8 byte sequence from index 0"},
        // A bad second byte is reported as such even when the input ends there.
        {"e080", "invalid utf-8 sequence of 1 bytes from index 0"},
        {"f480", "incomplete utf-8 byte sequence from index 0"},
        // Index counts bytes, and only the first fault is reported.
        {"616263ff80", "invalid utf-8 sequence of 1 bytes from index 3"},
        {"41424344454647e282", "incomplete utf-8 byte sequence from index 7"},
        {"4142434445464748c3a9e28241ff", "invalid utf-8 sequence of 2 bytes from index 10"},
        {"c3a9f09f9880c3", "incomplete utf-8 byte sequence from index 6"},
    };
    for (const auto& c : cases) {
        const auto r = validate_utf8(from_hex(c.hex));
        ASSERT_FALSE(r.has_value()) << c.hex;
        EXPECT_EQ(r.error(), c.error) << c.hex;
    }
}

TEST(Utf8, StringViewOverloadSeesEveryByte) {
    EXPECT_TRUE(validate_utf8(std::string_view("caf\xc3\xa9")).has_value());
    EXPECT_EQ(validate_utf8(std::string_view("a\0\xff", 3)).error(),
              "invalid utf-8 sequence of 1 bytes from index 2");
}

}  // namespace
}  // namespace quorvane
