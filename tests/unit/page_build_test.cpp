/*
 * Tests build_page, which prepares a page for a Content-Security-Policy. It puts the style nonce
 * placeholder on every real style element, replacing any nonce already there, and records a sha256
 * source for the exact text of each inline script. Text that only looks like a tag, inside
 * comments, scripts, title, textarea or attribute values, is left untouched. Pages that cannot be
 * read to the end, or that already contain a placeholder, are refused.
 */
#include "page_build.h"

#include <gtest/gtest.h>

#include "page_placeholders.h"

namespace quorvane::tools {
namespace {

const std::string PH(STYLE_NONCE_PLACEHOLDER);
// The attribute as build_page writes it, directly after the tag name and before any other
// attribute.
const std::string NONCE = "nonce=\"" + PH + "\"";

// An old nonce in any quoting, or with no value at all, is replaced, and a ">" inside a quoted
// attribute does not end the tag.
TEST(PageBuild, EveryStyleElementCarriesThePlaceholder) {
    struct Case {
        std::string input, expected;
    };
    const Case cases[] = {
        {"<style>p{}</style>", "<style " + NONCE + ">p{}</style>"},
        {"<STYLE media=\"x\">p{}</STYLE>", "<STYLE " + NONCE + " media=\"x\">p{}</STYLE>"},
        {"<style\nmedia=x>p{}</style>", "<style " + NONCE + "\nmedia=x>p{}</style>"},
        {"<style nonce=\"old\" media=x></style>", "<style " + NONCE + " media=x></style>"},
        {"<style nonce='old'></style>", "<style " + NONCE + "></style>"},
        {"<style nonce=old></style>", "<style " + NONCE + "></style>"},
        {"<style nonce></style>", "<style " + NONCE + "></style>"},
        {"<style data-x=\"a > b\"></style><style></style>",
         "<style " + NONCE + " data-x=\"a > b\"></style><style " + NONCE + "></style>"},
        // Not style elements: left exactly as they are.
        {"<!-- <style></style> --><p>", "<!-- <style></style> --><p>"},
        {"<script>'<style></style>'</script>", "<script>'<style></style>'</script>"},
        {"<title><style></title>", "<title><style></title>"},
        {"<textarea><style></style></textarea>", "<textarea><style></style></textarea>"},
        {"<styles></styles>", "<styles></styles>"},
        {"<p title=\"<style>\">", "<p title=\"<style>\">"},
        {"a < b <1 </style>", "a < b <1 </style>"},
    };
    for (const auto& c : cases) {
        const auto page = build_page(c.input);
        ASSERT_TRUE(page.has_value()) << c.input << ": " << page.error();
        EXPECT_EQ(page->text, c.expected) << c.input;
    }
}

// The text is hashed byte for byte, including newlines, up to the first real closing tag;
// "</scripts" does not end the script, while "</SCRIPT >" does. A script with a src attribute,
// even an empty one, adds no hash, but an empty inline script still does.
TEST(PageBuild, HashesTheExactTextOfEveryInlineScript) {
    struct Case {
        std::string input;
        std::vector<std::string> scripts;  // the texts whose hashes are expected, in order
    };
    const Case cases[] = {
        {"<script>a()</script>", {"a()"}},
        {"<script>\n  a();\n</script>", {"\n  a();\n"}},
        {"<script></script>", {""}},
        {"<SCRIPT type=module>x</SCRIPT >", {"x"}},
        {"<script>if (a </scripts) {}</script>", {"if (a </scripts) {}"}},
        {"<script>'<style></style>'</script>", {"'<style></style>'"}},
        {"<script src=\"a.js\"></script><script>b</script>", {"b"}},
        {"<script src></script>", {}},
        {"<!-- <script>c</script> --><script>d</script>", {"d"}},
        {"<script>e</script><p></p><script>f</script>", {"e", "f"}},
    };
    for (const auto& c : cases) {
        const auto page = build_page(c.input);
        ASSERT_TRUE(page.has_value()) << c.input << ": " << page.error();
        std::vector<std::string> expected;
        for (const auto& s : c.scripts) expected.push_back(sha256_source(s));
        EXPECT_EQ(page->script_hashes, expected) << c.input;
    }
}

TEST(PageBuild, HashTextIsTheScriptInTheFinalPage) {
    const auto page = build_page("<style>p{}</style><script>x</script>");
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(page->script_hashes, std::vector<std::string>{sha256_source("x")});
    // Known digest, so the encoding of the source text is pinned as well.
    EXPECT_EQ(sha256_source(""), "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='");
    // "'sha256-" is 8 characters, a 32-byte digest in base64 is 44, and the closing quote is 1,
    // for 53.
    EXPECT_EQ(sha256_source("x").size(), 53u);
}

// The placeholders are refused anywhere in the input text, as are an unterminated script, style,
// attribute value or tag.
TEST(PageBuild, RefusesPagesItCannotReadSafely) {
    const std::string refused[] = {
        "<p>" + PH + "</p>",
        "<p>" + std::string(SCRIPT_NONCE_PLACEHOLDER) + "</p>",
        "<script>never ends",
        "<style>never ends",
        "<p class=\"unclosed>",
        "<style",
    };
    for (const auto& input : refused) EXPECT_FALSE(build_page(input).has_value()) << input;
}

}  // namespace
}  // namespace quorvane::tools
