// The built-in configuration and the version it is built with.
#include <gtest/gtest.h>

#include "config.h"
#include "embedded_pages.h"
#include "icons.h"
#include "semantic_version.h"

namespace quorvane {
namespace {

// Accepted versions split into major, minor, patch, pre-release and build parts. The refused ones
// include a leading zero in a numeric part ("01.2.3", pre-release "01", while build "007" is
// allowed), an empty identifier ("1.2.3-a..b"), a second '+', a leading space, and a major of
// 18446744073709551616, one past 18446744073709551615, which is still accepted.
TEST(SemanticVersion, ReadsTheGrammar) {
    const struct {
        const char* text;
        // nullopt marks input that must be refused.
        std::optional<SemanticVersion> expected;
    } cases[] = {
        {"0.1.0", SemanticVersion{0, 1, 0, "", ""}},
        {"10.20.30", SemanticVersion{10, 20, 30, "", ""}},
        {"1.0.0-alpha.1", SemanticVersion{1, 0, 0, "alpha.1", ""}},
        {"1.0.0-0.3.7", SemanticVersion{1, 0, 0, "0.3.7", ""}},
        {"1.0.0-x-y-z.--", SemanticVersion{1, 0, 0, "x-y-z.--", ""}},
        {"1.0.0+build.007", SemanticVersion{1, 0, 0, "", "build.007"}},
        {"1.0.0-rc.1+exp.sha.5114f85", SemanticVersion{1, 0, 0, "rc.1", "exp.sha.5114f85"}},
        {"1.0.0+a-b", SemanticVersion{1, 0, 0, "", "a-b"}},
        {"18446744073709551615.0.0", SemanticVersion{18446744073709551615ull, 0, 0, "", ""}},
        {"", std::nullopt},
        {"1", std::nullopt},
        {"1.2", std::nullopt},
        {"1.2.3.4", std::nullopt},
        {"01.2.3", std::nullopt},
        {"1.02.3", std::nullopt},
        {"1.2.03", std::nullopt},
        {"v1.2.3", std::nullopt},
        {"1.2.3-", std::nullopt},
        {"1.2.3+", std::nullopt},
        {"1.2.3-01", std::nullopt},
        {"1.2.3-a..b", std::nullopt},
        {"1.2.3-a_b", std::nullopt},
        {"1.2.3+a+b", std::nullopt},
        {"1.2.-3", std::nullopt},
        {" 1.2.3", std::nullopt},
        {"18446744073709551616.0.0", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto got = parse_semantic_version(c.text);
        // Presence is compared first with ASSERT, so the dereference of *c.expected below is only
        // reached when both sides hold a value.
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.text;
        if (got) {
            EXPECT_EQ(*got, *c.expected) << c.text;
        } else {
            // The error is a fixed prefix followed by the raw input, so for "" the message ends
            // right after the colon and space.
            EXPECT_EQ(got.error(), std::string("invalid semantic version: ") + c.text);
        }
    }
}

TEST(AppContext, HoldsTheBuiltInIdentityPolicyAndPluginSettings) {
    const AppContext context = build_app_context(EMBEDDED_PAGES);
    EXPECT_EQ(context.config.identity.product_name, "Quorvane");
    EXPECT_EQ(context.config.identity.version, "0.1.0");
    EXPECT_EQ(context.config.identity.identifier, "com.dallomar.quorvane");
    EXPECT_EQ(context.config.security.content_security_policy,
              "default-src 'self'; script-src 'self' 'unsafe-inline'");
    // 53 is the length of the policy string above, so the two checks have to change together.
    EXPECT_EQ(context.config.security.content_security_policy.size(), 53u);

    EXPECT_EQ(context.config.page_directory, "../setup-window");
    EXPECT_TRUE(context.config.packaging.active);
    EXPECT_EQ(context.config.packaging.icons,
              (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.ico"}));

    // There is exactly one plugin entry, under DEEP_LINK_FACILITY_NAME. Its settings are compared
    // through their compact JSON dump, so spacing and key order in that dump matter.
    ASSERT_EQ(context.config.plugins.size(), 1u);
    const auto deep_link = context.config.plugins.find(DEEP_LINK_FACILITY_NAME);
    ASSERT_NE(deep_link, context.config.plugins.end());
    EXPECT_EQ(deep_link->second.dump(), R"({"desktop":{"schemes":["quorvane"]}})");

    // The identity's version text "0.1.0" appears here as parsed parts, with empty pre-release and
    // build.
    EXPECT_EQ(context.package, (PackageInfo{"Quorvane", {0, 1, 0, "", ""}, "", "", "quorvane-desktop"}));
}

TEST(AppContext, CarriesTheIconsThePermissionCheckAndBothPages) {
    const AppContext context = build_app_context(EMBEDDED_PAGES);
    // Only the default window icon is set. Because its data() pointer equals WINDOW_ICON.data(),
    // it refers to those 1024 bytes rather than to a copy.
    EXPECT_FALSE(context.app_icon.has_value());
    EXPECT_FALSE(context.tray_icon.has_value());
    EXPECT_EQ(context.default_window_icon.size(), 1024u);
    EXPECT_EQ(context.default_window_icon.data(), WINDOW_ICON.data());

    ASSERT_NE(context.check_page_call, nullptr);
    // The two calls differ only in origin, so the check decides by the calling page's origin:
    // APP_ORIGIN passes and any other origin is refused.
    const PageCall allowed{PageCall::Kind::Command, "copy_snippet", APP_ORIGIN, "picker", true};
    const PageCall foreign{PageCall::Kind::Command, "copy_snippet", "https://elsewhere.example", "picker", true};
    EXPECT_TRUE(context.check_page_call(allowed).has_value());
    EXPECT_FALSE(context.check_page_call(foreign).has_value());

    // Each embedded page has an inline script and reports exactly one CSP hash, of script kind.
    // The list size of 2 below means these are the only pages.
    for (const char* key : {"/index.html", "/picker-window/index.html"}) {
        const auto page = context.pages.get(key);
        ASSERT_TRUE(page.has_value()) << key;
        EXPECT_NE(page->find("<script>"), std::string::npos) << key;
        const auto hashes = context.pages.hashes(key);
        ASSERT_EQ(hashes.size(), 1u) << key;
        EXPECT_EQ(hashes[0].kind, CspHash::Kind::Script);
    }
    EXPECT_EQ(context.pages.list().size(), 2u);
}

TEST(AppContext, PackageInfoRefusesAVersionThatIsNotSemantic) {
    // The parse error from an invalid version is passed through unchanged.
    EXPECT_EQ(make_package_info("0.1").error(), "invalid semantic version: 0.1");
}

}  // namespace
}  // namespace quorvane
