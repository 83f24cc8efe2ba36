/*
 * Tests three helpers used on page paths and contents. Lossy UTF-8 repair puts one U+FFFD for each
 * maximal ill-formed subpart. Percent decoding decodes valid %XX pairs once, keeps anything else
 * as written and then repairs the result. The content type comes first from recognised file
 * signatures, then from the extension, and otherwise defaults to text/html.
 */
#include <gtest/gtest.h>

#include "content_type.h"
#include "percent_decode.h"
#include "utf8_lossy.h"

namespace quorvane {
namespace {

// The UTF-8 encoding of U+FFFD, the replacement character.
constexpr std::string_view FFFD = "\xEF\xBF\xBD";

// n replacement characters in a row; r(2) is six bytes.
std::string r(int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += FFFD;
    return out;
}

// A byte that can never start a valid sequence gets its own replacement, while a valid start cut
// short gets one for the whole run, so "\xE2\x9C" gives one but "\xC0\xAF" gives two. A NUL byte
// passes through unchanged.
TEST(Utf8Lossy, ReplacesEachMaximalIllFormedSubpart) {
    struct Case {
        std::string input, expected;
    };
    const Case cases[] = {
        {"plain ascii", "plain ascii"},
        {"caf\xC3\xA9 \xE2\x9C\x95 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x9C\x95 \xF0\x9F\x98\x80"},
        {"a\xFF" "b", "a" + r(1) + "b"},
        {"\xC0\xAF", r(2)},                        // overlong lead bytes are never valid
        {"\xE0\x80\xAF", r(3)},                    // overlong: the second byte is out of range
        {"\xED\xA0\x80", r(3)},                    // a surrogate
        {"\xF4\x90\x80\x80", r(4)},                // above U+10FFFF
        {"\xE2\x9C", r(1)},                        // truncated: one replacement for the subpart
        {"\xF0\x9F\x98" "x", r(1) + "x"},
        {"\xE2\x9C\xE2\x9C\x95", r(1) + "\xE2\x9C\x95"},
        {"\x80\x80", r(2)},                        // lone continuation bytes
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8_lossy(c.input), c.expected) << "input of " << c.input.size() << " bytes";
    }
}

// A "%" without two hex digits after it stays as it is, and "+" is not turned into a space.
TEST(PercentDecode, DecodesPairsLeavesTheRestAndRepairsUtf8) {
    struct Case {
        std::string_view input, expected;
    };
    const Case cases[] = {
        {"/picker-window%2Findex.html", "/picker-window/index.html"},
        {"%2f%2F", "//"},
        {"caf%C3%A9", "caf\xC3\xA9"},
        {"%", "%"},
        {"%4", "%4"},
        {"%zz%41", "%zzA"},
        {"100%", "100%"},
        {"%25%32%46", "%2F"},  // decoded once only
        {"+", "+"},
        {"%FF", FFFD},
        {"a%E2%9Cb", "a\xEF\xBF\xBD" "b"},
    };
    // "%25%32%46" yields "%2F" and stops there, so the result is not decoded again into a slash.
    for (const auto& c : cases) {
        EXPECT_EQ(percent_decode_lossy(c.input), c.expected) << c.input;
    }
}

TEST(ContentType, FromRecognisedContentThenExtensionThenHtml) {
    struct Case {
        std::string_view key, content, expected;
    };
    using namespace std::string_view_literals;
    const Case cases[] = {
        {"/index.html", "<!DOCTYPE html>", "text/html"},
        {"/picker-window/index.html", "", "text/html"},
        {"/a.htm", "x", "text/html"},
        {"/style.css", "p {}", "text/css"},
        {"/app.js", "1", "text/javascript"},
        {"/data.json", "{}", "application/json"},
        {"/readme.txt", "text", "text/plain"},
        {"/noextension", "text", "text/html"},
        {"/folder.d/file", "text", "text/html"},
        {"/weird.xyz", "text", "text/html"},
        {"/logo.html", "\x89PNG\r\n\x1a\n...."sv, "image/png"},  // the content wins
        {"/photo", "\xFF\xD8\xFF\xE0"sv, "image/jpeg"},
        {"/anim.bin", "GIF89a", "image/gif"},
    };
    // Content wins over the extension: a PNG signature under /logo.html gives image/png. An
    // unknown or missing extension, including a dot that appears only in a folder name, falls back
    // to text/html.
    for (const auto& c : cases) {
        EXPECT_EQ(content_type_for(c.key, c.content), c.expected) << c.key;
    }
}

}  // namespace
}  // namespace quorvane
