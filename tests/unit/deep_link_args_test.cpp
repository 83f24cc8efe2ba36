/*
 * Tests how deep links are found. configured_deep_link_schemes reads the scheme list from the
 * deep-link facility's desktop settings in the app configuration. deep_link_urls keeps those
 * command-line arguments whose scheme is in that list.
 */
#include <gtest/gtest.h>

#include "deep_link_args.h"

namespace quorvane {
namespace {

AppConfiguration with_deep_link(Json settings) {
    AppConfiguration config;
    config.plugins.emplace(std::string(DEEP_LINK_FACILITY_NAME), std::move(settings));
    return config;
}

TEST(DeepLinkArgs, SchemesComeFromTheFacilitysDesktopSettingsInLowerCase) {
    EXPECT_EQ(configured_deep_link_schemes(with_deep_link({{"desktop", {{"schemes", {"Quorvane", "other"}}}}})),
              (std::vector<std::string>{"quorvane", "other"}));
    EXPECT_TRUE(configured_deep_link_schemes(AppConfiguration{}).empty());
    // A scheme list that is not an array, or one that is not inside the desktop object, gives no
    // schemes.
    EXPECT_TRUE(configured_deep_link_schemes(with_deep_link({{"desktop", {{"schemes", "quorvane"}}}})).empty());
    EXPECT_TRUE(configured_deep_link_schemes(with_deep_link({{"schemes", {"quorvane"}}})).empty());
}

TEST(DeepLinkArgs, OnlyArgumentsAfterTheProgramWithAConfiguredSchemeAreLinks) {
    const std::vector<std::string> schemes{"quorvane"};
    // The first argument is the program and is skipped even when it looks like a link. The scheme
    // matches in any case but must be followed directly by the colon, and the rest of the URL may
    // be empty.
    EXPECT_EQ(deep_link_urls({"quorvane:/usr/bin/q", "--verbose", "QuorVane://auth?token=t", "https://x/y",
                              "quorvanex://a", "quorvane:", "relative/path"},
                             schemes),
              (std::vector<std::string>{"QuorVane://auth?token=t", "quorvane:"}));
    EXPECT_TRUE(deep_link_urls({"/usr/bin/quorvane"}, schemes).empty());
    // With no schemes configured, nothing counts as a link.
    EXPECT_TRUE(deep_link_urls({"/usr/bin/quorvane", "quorvane://a"}, {}).empty());
}

}  // namespace
}  // namespace quorvane
