/*
 * Tests base64_encode and base64_decode on the standard alphabet. Decoding is strict: only
 * canonical, padded text is accepted, and the result is either the bytes or an error string. Cases
 * come from a JSON testdata file, from an inline list of inputs that must be refused, and from
 * round trips of random and of all byte values. Hex helpers from crypto_test_support keep failure
 * messages readable.
 */
#include "base64.h"

#include <gtest/gtest.h>

#include <random>

#include "crypto_test_support.h"

namespace quorvane {
namespace {

using test::Bytes;
using test::from_hex;
using test::to_hex;

TEST(Base64, StrictCasesFromTestdata) {
    const auto doc = test::read_json("base64/strict-base64-cases.json");
    const auto& cases = doc.at("cases");
    // Guards against an empty or cut-down testdata file letting the loop below pass with nothing
    // checked.
    ASSERT_GT(cases.size(), 20u);
    for (const auto& c : cases) {
        const auto input = c.at("input").get<std::string>();
        SCOPED_TRACE("input \"" + input + "\" from " + c.value("source", ""));
        const auto decoded = base64_decode(input);
        if (c.at("expect_hex").is_null()) {
            EXPECT_FALSE(decoded.has_value()) << "decoded to " << to_hex(*decoded);
        } else {
            ASSERT_TRUE(decoded.has_value()) << decoded.error();
            EXPECT_EQ(to_hex(*decoded), c.at("expect_hex").get<std::string>());
        }
    }
}

TEST(Base64, RejectsNonCanonicalText) {
    struct Case {
        std::string_view input;
        std::string_view why;
    };
    const Case cases[] = {
        {"Zg", "missing padding"},
        {"Zg=", "partial padding"},
        {"Zm9v\nYmFy", "line break inside"},
        {"Zm9vYmFy\n", "trailing line break"},
        {"Zm9v YmFy", "space inside"},
        {" Zm9vYmFy", "leading space"},
        {"Zm9\tvYmFy", "tab inside"},
        {"-_8=", "URL-safe alphabet"},
        {"Pz8-", "URL-safe '-'"},
        {"Pz8_", "URL-safe '_'"},
        {"Zg==Zm8=", "padding in the middle"},
        {"Z===", "three padding characters"},
        {"====", "only padding"},
        {"Zm=v", "'=' before a data character"},
        {"Zh==", "non-zero unused bits before =="},
        {"Zm9=", "non-zero unused bits before ="},
        {"Zm8", "length not a multiple of four"},
        {std::string_view("Zm\0v", 4), "NUL byte"},
        {"Zm\xc3\xa9", "non-ASCII byte"},
    };
    for (const auto& c : cases) {
        const auto decoded = base64_decode(c.input);
        EXPECT_FALSE(decoded.has_value()) << c.why << ": decoded to " << to_hex(*decoded);
    }
}

TEST(Base64, ErrorNamesTheOffendingByte) {
    const auto decoded = base64_decode("Zm9-YmFy");
    ASSERT_FALSE(decoded.has_value());
    // '-' is byte 45 and sits at offset 3, counted from zero; the error gives the byte in decimal.
    // In the next call '_' (95) is at offset 5, inside the final four-character group.
    EXPECT_EQ(decoded.error(), "invalid byte 45 at offset 3");
    // The last quantum takes a different path in the decoder.
    EXPECT_EQ(base64_decode("Zm9vY_Fy").error(), "invalid byte 95 at offset 5");
}

TEST(Base64, EncodesRfc4648Vectors) {
    const std::pair<std::string_view, std::string_view> vectors[] = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : vectors) {
        EXPECT_EQ(base64_encode(test::bytes_of(plain)), encoded);
    }
    EXPECT_EQ(base64_encode(from_hex("fbff")), "+/8=");
}

TEST(Base64, RoundTripsEveryLengthAndByte) {
    // A fixed seed gives the same random data on every run.
    std::mt19937 rng(1234);
    for (std::size_t len = 0; len < 200; ++len) {
        for (int round = 0; round < 5; ++round) {
            Bytes data(len);
            for (auto& b : data) b = static_cast<std::uint8_t>(rng());
            const auto text = base64_encode(data);
            // Four characters for each started group of three bytes, padding included: a length of
            // 4 gives (4+2)/3*4 = 8.
            EXPECT_EQ(text.size(), (len + 2) / 3 * 4);
            const auto back = base64_decode(text);
            ASSERT_TRUE(back.has_value()) << text << ": " << back.error();
            EXPECT_EQ(*back, data) << text;
        }
    }
    // One buffer holding each of the 256 byte values, so every value passes through both
    // directions.
    Bytes all(256);
    for (int i = 0; i < 256; ++i) all[i] = static_cast<std::uint8_t>(i);
    EXPECT_EQ(base64_decode(base64_encode(all)).value(), all);
}

}  // namespace
}  // namespace quorvane
