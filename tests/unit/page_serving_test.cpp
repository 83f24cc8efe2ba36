/*
 * Tests serve_page against the fixture pages. Each served HTML response must carry a
 * Content-Security-Policy whose style-src lists a fresh nonce for every style element, and whose
 * script-src appends the SHA-256 hash of every inline script as served. Pages with neither must
 * keep the configured policy unchanged. The helpers read the header and the body without the code
 * under test: directives splits the policy into names and sources, matches collects regex
 * captures, and sha256_source_of builds the expected hash source.
 */
#include "pages.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <map>
#include <regex>

#include "page_placeholders.h"
#include "pages_fixture.h"

namespace quorvane {
namespace {

// No style-src here, so any style-src in a response was added while serving; script-src's two
// sources must stay first, ahead of any hashes.
constexpr std::string_view CONFIGURED = "default-src 'self'; script-src 'self' 'unsafe-inline'";

// The header read independently of the code under test: directive name to sources.
std::map<std::string, std::vector<std::string>> directives(const std::string& header) {
    // Maps each directive name to its sources in header order, e.g. "default-src 'self';
    // script-src 'self' 'unsafe-inline'" gives default-src → ['self'] and script-src → ['self',
    // 'unsafe-inline'].
    std::map<std::string, std::vector<std::string>> out;
    std::size_t start = 0;
    while (start <= header.size()) {
        // A missing "; " makes the segment run to the end of the header, which is how the last
        // directive is read.
        const auto end = std::min(header.find("; ", start), header.size());
        std::istringstream words(header.substr(start, end - start));
        std::string name, source;
        words >> name;
        // A repeated directive is a test failure, not a silent merge.
        EXPECT_FALSE(out.contains(name)) << "directive twice: " << name;
        while (words >> source) out[name].push_back(source);
        // A directive with no sources still gets an entry, so contains() finds it and size()
        // counts it.
        if (!out.contains(name)) out[name] = {};
        // Skips the two-character separator; after the last directive end equals size(), so start
        // passes size() and the loop stops.
        start = end + 2;
    }
    return out;
}

// Returns capture group 1 of every non-overlapping match, so each pattern given here needs one
// capture group.
std::vector<std::string> matches(const std::string& text, const std::string& pattern) {
    std::vector<std::string> found;
    const std::regex re(pattern);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it) {
        found.push_back((*it)[1]);
    }
    return found;
}

std::string sha256_source_of(const std::string& text) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
    // SHA-256 gives 32 bytes, which base64 turns into 44 characters plus the terminating NUL that
    // EVP_EncodeBlock writes, so 64 bytes is room enough.
    unsigned char b64[64];
    // n is the encoded length without the NUL, padding included.
    const int n = EVP_EncodeBlock(b64, digest, sizeof digest);
    return "'sha256-" + std::string(reinterpret_cast<char*>(b64), static_cast<std::size_t>(n)) + "'";
}

// "/" and "/index.html" serve the same page, so differing nonces show the nonce is drawn per load,
// not per page.
TEST(PageServing, EachLoadCarriesItsOwnNonceMatchingThePage) {
    const PageSource pages(FIXTURE_PAGES);
    std::vector<std::string> nonces;
    for (std::string_view path : {"/", "/index.html", "/picker-window/"}) {
        SCOPED_TRACE(std::string(path));
        const auto r = serve_page(pages, path, CONFIGURED);
        ASSERT_EQ(r.status, 200);
        EXPECT_EQ(r.content_type, "text/html");
        // The placeholder must be replaced, not left beside the nonce.
        EXPECT_EQ(r.body.find(STYLE_NONCE_PLACEHOLDER), std::string::npos);

        // Only a decimal nonce is accepted, and exactly one style element may carry it.
        const auto in_page = matches(r.body, "<style[^>]* nonce=\"([0-9]+)\"");
        ASSERT_EQ(in_page.size(), 1u);
        const auto d = directives(r.content_security_policy);
        ASSERT_TRUE(d.contains("style-src"));
        EXPECT_EQ(d.at("style-src"), (std::vector<std::string>{"'self'", "'nonce-" + in_page[0] + "'"}));
        nonces.push_back(in_page[0]);
    }
    EXPECT_NE(nonces[0], nonces[1]);  // the same page twice
    EXPECT_NE(nonces[0], nonces[2]);
}

TEST(PageServing, ScriptSrcHoldsExactlyTheHashOfTheScriptAsServed) {
    const PageSource pages(FIXTURE_PAGES);
    for (std::string_view path : {"/index.html", "/picker-window/index.html"}) {
        SCOPED_TRACE(std::string(path));
        const auto r = serve_page(pages, path, CONFIGURED);
        // The lazy match stops at the first closing tag and keeps newlines, so the hash covers
        // exactly the bytes between the tags as served.
        const auto scripts = matches(r.body, "<script>([\\s\\S]*?)</script>");
        ASSERT_EQ(scripts.size(), 1u);
        const auto d = directives(r.content_security_policy);
        // The two configured directives plus the added style-src.
        EXPECT_EQ(d.size(), 3u);
        EXPECT_EQ(d.at("default-src"), (std::vector<std::string>{"'self'"}));
        EXPECT_EQ(d.at("script-src"),
                  (std::vector<std::string>{"'self'", "'unsafe-inline'", sha256_source_of(scripts[0])}));
    }
}

TEST(PageServing, EveryStyleElementGetsItsOwnNonceAndEveryInlineScriptItsHash) {
    // The order of nonces and hashes in the policy is expected to follow their order in the
    // document.
    const auto r = serve_page(PageSource(FIXTURE_PAGES), "/tricky", CONFIGURED);
    ASSERT_EQ(r.status, 200);
    const auto d = directives(r.content_security_policy);

    // Two style elements (the one in the comment and the title is not one).
    const auto nonces = matches(r.body, "<(?:style|STYLE) nonce=\"([0-9]+)\"");
    ASSERT_EQ(nonces.size(), 2u);
    EXPECT_NE(nonces[0], nonces[1]);
    EXPECT_EQ(d.at("style-src"), (std::vector<std::string>{"'self'", "'nonce-" + nonces[0] + "'",
                                                           "'nonce-" + nonces[1] + "'"}));

    // Two inline scripts; the one with src has no hash.
    const auto module = matches(r.body, "<script type=\"module\">([\\s\\S]*?)</script>");
    // Upper-case tags must be found too; this pattern stops before the closing '>', which the
    // capture never includes.
    const auto second = matches(r.body, "<SCRIPT>([\\s\\S]*?)</SCRIPT");
    ASSERT_EQ(module.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(d.at("script-src"), (std::vector<std::string>{"'self'", "'unsafe-inline'", sha256_source_of(module[0]),
                                                            sha256_source_of(second[0])}));
}

TEST(PageServing, PagesWithoutNoncesOrHashesKeepTheConfiguredPolicy) {
    const PageSource pages(FIXTURE_PAGES);
    const auto page = serve_page(pages, "/plain.html", CONFIGURED);
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.content_security_policy, CONFIGURED);

    // A non-HTML asset is served byte for byte with its own content type and the configured
    // policy.
    const auto css = serve_page(pages, "/style.css", CONFIGURED);
    EXPECT_EQ(css.status, 200);
    EXPECT_EQ(css.content_type, "text/css");
    EXPECT_EQ(css.body, "p { color: blue; }\n");
    EXPECT_EQ(css.content_security_policy, CONFIGURED);
}

TEST(PageServing, NoPageAtAllIsAServerErrorStillWithAPolicy) {
    // The result is dereferenced without a check, so the fixture must contain /plain.html.
    const PageAsset* plain = find_by_key(FIXTURE_PAGES.pages, "/plain.html");
    const PageAsset only_plain[] = {*plain};
    // A table holding only the plain page; the two other members are left empty.
    const PageSource pages(PageTable{only_plain, {}, {}});
    const auto r = serve_page(pages, "/missing", CONFIGURED);
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(r.content_security_policy, CONFIGURED);
    // The same reduced table still serves "/plain", without its extension, as the plain page.
    EXPECT_EQ(serve_page(pages, "/plain", CONFIGURED).status, 200);
}

}  // namespace
}  // namespace quorvane
