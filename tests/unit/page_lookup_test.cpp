/*
 * Tests how a request path finds a stored page. The path is percent-decoded and given a leading
 * slash, then tried as is, with ".html" appended, as a folder's index.html, and finally as
 * /index.html. Pages are kept brotli-compressed, and one that fails to decompress counts as
 * absent, so the lookup moves on to the next try. PageSource also lists its pages and joins each
 * page's CSP hashes with the global ones, page hashes first.
 */
#include "page_lookup.h"

#include <gtest/gtest.h>

#include "brotli_decode.h"
#include "pages_fixture.h"

namespace quorvane {
namespace {

TEST(PageLookup, FallbacksFindTheRightPage) {
    const PageSource pages(FIXTURE_PAGES);
    struct Case {
        std::string_view request;
        std::string_view key;
    };
    const Case cases[] = {
        {"/", "/index.html"},
        {"", "/index.html"},
        {"/index.html", "/index.html"},
        {"/index", "/index.html"},                              // second try: + ".html"
        {"/picker-window/", "/picker-window/index.html"},      // "/" dropped, third try
        {"/picker-window", "/picker-window/index.html"},
        {"/picker-window/index.html", "/picker-window/index.html"},
        {"/picker-window%2Findex.html", "/picker-window/index.html"},  // decoded before the lookup
        {"/picker-window%2findex.html", "/picker-window/index.html"},
        {"/%70lain.html", "/plain.html"},
        {"plain.html", "/plain.html"},                          // no leading "/"
        {"/style.css", "/style.css"},
        {"/no-such-page", "/index.html"},                       // last fallback
        {"/picker-window/missing.html", "/index.html"},
        {"/picker-window%", "/index.html"},                     // a stray "%" stays and finds nothing
        {"/%FF%FE", "/index.html"},                             // invalid UTF-8 finds nothing either
        {"//", "/index.html"},
    };
    // The text must equal the page stored under the expected key, so a key cannot be paired with
    // another page's text.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.request));
        const auto page = find_page(pages, c.request);
        ASSERT_TRUE(page.has_value());
        EXPECT_EQ(page->key, c.key);
        EXPECT_EQ(page->text, *pages.get(c.key));
    }
}

TEST(PageLookup, DamagedOrMissingPagesCountAsAbsent) {
    const PageSource fixture(FIXTURE_PAGES);
    const PageAsset* plain = find_by_key(FIXTURE_PAGES.pages, "/plain.html");
    ASSERT_NE(plain, nullptr);
    // Bytes that do not decompress into a page.
    static constexpr std::uint8_t damaged[] = {0x1b, 0xff, 0xff, 0x00, 0x42};

    // A damaged index.html behind a good page: the good page still answers its
    // own path, the fallback finds nothing.
    const PageAsset entries[] = {{"/index.html", damaged}, {"/plain.html", plain->compressed}};
    // A PageTable takes the pages, then the global hashes, then the per-page hashes, as
    // with_global below shows; here both hash lists are empty.
    const PageSource source(PageTable{entries, {}, {}});
    EXPECT_FALSE(source.get("/index.html").has_value());
    EXPECT_EQ(find_page(source, "/plain")->key, "/plain.html");
    // "/" reaches only the damaged /index.html and there is no further try, so nothing is found;
    // "/nothing" ends the same way.
    EXPECT_FALSE(find_page(source, "/").has_value());
    EXPECT_FALSE(find_page(source, "/nothing").has_value());

    // A damaged exact match moves on to the next try.
    const PageAsset shadowed[] = {{"/plain", damaged}, {"/plain.html", plain->compressed}};
    EXPECT_EQ(find_page(PageSource(PageTable{shadowed, {}, {}}), "/plain")->key, "/plain.html");

    // An empty table finds nothing, not even for "/".
    EXPECT_FALSE(find_page(PageSource(PageTable{}), "/").has_value());
}

TEST(PageSource, ListsEveryPageAndItsHashesWithTheGlobalOnes) {
    const PageSource pages(FIXTURE_PAGES);
    std::vector<std::string_view> keys;
    for (const auto& asset : pages.list()) {
        keys.push_back(asset.key);
        const auto text = brotli_decompress(asset.compressed);
        ASSERT_TRUE(text.has_value()) << asset.key;
        EXPECT_EQ(*text, *pages.get(asset.key));
    }
    // list() gives every page in this order, and each entry's compressed bytes decompress to what
    // get() returns.
    EXPECT_EQ(keys, (std::vector<std::string_view>{"/index.html", "/picker-window/index.html", "/plain.html",
                                                   "/style.css", "/tricky.html"}));
    EXPECT_EQ(pages.hashes("/index.html").size(), 1u);
    EXPECT_EQ(pages.hashes("/tricky.html").size(), 2u);
    EXPECT_TRUE(pages.hashes("/plain.html").empty());
    EXPECT_TRUE(pages.hashes("/absent.html").empty());
    EXPECT_FALSE(pages.get("/absent.html").has_value());
    // get() does not add a leading slash the way find_page does.
    EXPECT_FALSE(pages.get("index.html").has_value());  // keys match exactly

    static constexpr CspHash global[] = {{CspHash::Kind::Style, "'sha256-global'"}};
    const PageSource with_global(PageTable{FIXTURE_PAGES.pages, global, FIXTURE_PAGES.page_hashes});
    const auto hashes = with_global.hashes("/index.html");
    ASSERT_EQ(hashes.size(), 2u);
    // The page's own hashes come first and the global ones follow; a page with none of its own
    // gets only the global ones.
    EXPECT_EQ(hashes[0], pages.hashes("/index.html")[0]);
    EXPECT_EQ(hashes[1], global[0]);
    EXPECT_EQ(with_global.hashes("/plain.html"), (std::vector<CspHash>{global[0]}));
}

}  // namespace
}  // namespace quorvane
