/*
 * Tests the content security policy helpers. parse_csp splits policy text into directives with
 * their sources, and write_csp writes them back in a normal form. compose_page_policy merges a
 * configured policy with hashes and with nonces that it writes into the page's placeholders.
 * Nonces differ on each call, so the tests read them back out of the rewritten page and put them
 * into the expected text before comparing.
 */
#include "content_security_policy.h"

#include <gtest/gtest.h>

#include <regex>

#include "page_placeholders.h"

namespace quorvane {
namespace {

const std::string STYLE_PH(STYLE_NONCE_PLACEHOLDER);
const std::string SCRIPT_PH(SCRIPT_NONCE_PLACEHOLDER);

// Collects the value of each nonce attribute made only of digits, in the order they appear in the
// page.
std::vector<std::string> numbers_in(const std::string& text) {
    std::vector<std::string> found;
    const std::regex re("nonce=\"([0-9]+)\"");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it) {
        found.push_back((*it)[1]);
    }
    return found;
}

TEST(ContentSecurityPolicy, ParsesAndWritesBackNormalised) {
    // Semicolons, tabs and runs of spaces separate tokens, empty directives from ";;" or a
    // trailing ";" are dropped, and a directive may have no sources.
    EXPECT_EQ(parse_csp("default-src 'self';script-src\t'self'  'unsafe-inline' ;; img-src"),
              (std::vector<CspDirective>{{"default-src", {"'self'"}},
                                         {"script-src", {"'self'", "'unsafe-inline'"}},
                                         {"img-src", {}}}));
    EXPECT_TRUE(parse_csp("").empty());
    EXPECT_TRUE(parse_csp(" ; ;").empty());
    // Directives are joined with "; " and sources with single spaces.
    EXPECT_EQ(write_csp(parse_csp("default-src 'self';script-src\t'self'  'unsafe-inline' ;; img-src")),
              "default-src 'self'; script-src 'self' 'unsafe-inline'; img-src");
}

TEST(ContentSecurityPolicy, StyleSrcIsCreatedWithSelfAndOneNoncePerPlaceholder) {
    std::string page = "<style nonce=\"" + STYLE_PH + "\"></style><style nonce=\"" + STYLE_PH + "\"></style>";
    // The page is passed by reference, and its placeholders are replaced by the generated nonces.
    const auto policy = compose_page_policy("default-src 'self'", {}, page);
    ASSERT_TRUE(policy.has_value()) << policy.error();
    const auto nonces = numbers_in(page);
    ASSERT_EQ(nonces.size(), 2u);
    // Each placeholder gets its own nonce, even two in a row of the same kind.
    EXPECT_NE(nonces[0], nonces[1]);
    // With no style-src configured, one is appended, starting with 'self' and listing the nonces
    // in page order.
    EXPECT_EQ(*policy, "default-src 'self'; style-src 'self' 'nonce-" + nonces[0] + "' 'nonce-" + nonces[1] + "'");
}

TEST(ContentSecurityPolicy, DirectiveRules) {
    static constexpr CspHash script_hash{CspHash::Kind::Script, "'sha256-AAAA'"};
    static constexpr CspHash style_hash{CspHash::Kind::Style, "'sha256-BBBB'"};
    struct Case {
        std::string_view what;
        std::string configured;
        std::vector<CspHash> hashes;
        std::string page;
        std::string expected;  // "{0}", "{1}" stand for the nonces in page order
    };
    // In the last case the style element comes first in the page, so its nonce is {0}, although
    // script-src is written first in the policy.
    const Case cases[] = {
        {"(b) nothing to add: the policy stays as configured", "default-src 'self'; script-src 'unsafe-inline'", {},
         "<p>no placeholder</p>", "default-src 'self'; script-src 'unsafe-inline'"},
        {"(c) hash added after the configured sources, 'self' not repeated",
         "default-src 'self'; script-src 'self' 'unsafe-inline'", {script_hash}, "",
         "default-src 'self'; script-src 'self' 'unsafe-inline' 'sha256-AAAA'"},
        {"(c) 'self' added to a directive that lacks it", "script-src https://cdn.example", {script_hash}, "",
         "script-src https://cdn.example 'self' 'sha256-AAAA'"},
        {"(c) 'self' in another case counts", "script-src 'SELF'", {script_hash}, "", "script-src 'SELF' 'sha256-AAAA'"},
        {"(c) script nonce before the script hash", "script-src 'self'", {script_hash},
         "<script nonce=\"" + SCRIPT_PH + "\"></script>", "script-src 'self' 'nonce-{0}' 'sha256-AAAA'"},
        {"(c) style hash and nonce go to an existing style-src", "style-src 'unsafe-inline'", {style_hash},
         "<style nonce=\"" + STYLE_PH + "\">", "style-src 'unsafe-inline' 'self' 'nonce-{0}' 'sha256-BBBB'"},
        {"(c) script-src created for a hash when only default-src exists", "default-src 'none'", {script_hash}, "",
         "default-src 'none'; script-src 'self' 'sha256-AAAA'"},
        {"a directive name matches in any case", "Script-Src 'self'", {script_hash}, "",
         "Script-Src 'self' 'sha256-AAAA'"},
        {"each directive gets the nonce written into its own element", "", {},
         "<style nonce=\"" + STYLE_PH + "\"><script nonce=\"" + SCRIPT_PH + "\">",
         "script-src 'self' 'nonce-{1}'; style-src 'self' 'nonce-{0}'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.what));
        std::string page = c.page;
        const auto policy = compose_page_policy(c.configured, c.hashes, page);
        ASSERT_TRUE(policy.has_value()) << policy.error();
        std::string expected = c.expected;
        const auto nonces = numbers_in(page);
        // Replaces {0}, {1} in turn with the nonces found in the page; a mark missing from the
        // expected text fails the case.
        for (std::size_t i = 0; i < nonces.size(); ++i) {
            const std::string mark = "{" + std::to_string(i) + "}";
            ASSERT_NE(expected.find(mark), std::string::npos);
            expected.replace(expected.find(mark), mark.size(), nonces[i]);
        }
        // A brace left over means the expected text named more nonces than the page received.
        EXPECT_EQ(expected.find('{'), std::string::npos) << "fewer nonces in the page than expected";
        EXPECT_EQ(*policy, expected);
        // Every placeholder of both kinds must have been replaced, in every case.
        EXPECT_EQ(page.find(STYLE_PH), std::string::npos);
        EXPECT_EQ(page.find(SCRIPT_PH), std::string::npos);
    }
}

}  // namespace
}  // namespace quorvane
