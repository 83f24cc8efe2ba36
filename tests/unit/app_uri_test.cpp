/*
 * Tests how a URI is reduced to its origin and how the application's own origin is recognised and
 * built. uri_origin gives the scheme and host in lower case plus any non-empty port. It drops
 * userinfo, path, query and fragment, and gives an empty string when there is no valid scheme or
 * no host. is_app_uri compares that origin with the application origin, and app_page_uri builds
 * page addresses whose origin is APP_ORIGIN again.
 */
#include "app_uri.h"

#include <gtest/gtest.h>

#include "permissions.h"

namespace quorvane {
namespace {

TEST(UriOrigin, IsSchemeAndAuthorityInLowerCase) {
    const struct {
        const char* uri;
        const char* origin;
    } cases[] = {
        {"quorvane://localhost/picker-window/index.html", "quorvane://localhost"},
        {"quorvane://localhost", "quorvane://localhost"},
        {"quorvane://localhost?x=1", "quorvane://localhost"},
        {"quorvane://localhost#top", "quorvane://localhost"},
        {"QUORVANE://LocalHost/index.html", "quorvane://localhost"},
        {"quorvane://localhost:8080/", "quorvane://localhost:8080"},
        {"quorvane://localhost:/", "quorvane://localhost"},  // an empty port is no port
        {"quorvane://user:pw@localhost/", "quorvane://localhost"},
        {"quorvane://localhost@evil.example/", "quorvane://evil.example"},
        {"quorvane://localhost.example.com/", "quorvane://localhost.example.com"},
        {"https://example.com/a?b#c", "https://example.com"},
        {"about:blank", ""},
        {"about:srcdoc", ""},
        {"data:text/html,<p>x</p>", ""},
        {"file:///etc/passwd", ""},  // no host: no origin to match
        {"quorvane:///index.html", ""},
        {"quorvane:", ""},
        {"://localhost/", ""},
        {"1quorvane://localhost/", ""},
        {"quor vane://localhost/", ""},
        {"", ""},
        {"localhost/index.html", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(uri_origin(c.uri), c.origin) << c.uri;
}

TEST(AppUri, OnlyTheApplicationOriginIsOurs) {
    EXPECT_EQ(app_scheme(), "quorvane");
    for (const char* ours : {"quorvane://localhost/", "quorvane://localhost/picker-window/index.html?again",
                             "Quorvane://LOCALHOST/index.html"})
        EXPECT_TRUE(is_app_uri(ours)) << ours;
    // Case is ignored, but any port (even 80), an extended host, userinfo hiding another host, or
    // the application URI nested inside a data URI all count as foreign.
    for (const char* foreign : {"quorvane://localhost.evil.example/", "quorvane://localhost@evil.example/",
                                "quorvane://localhost:80/", "quorvane://other/index.html", "https://localhost/",
                                "about:blank", "data:text/html,quorvane://localhost/"})
        EXPECT_FALSE(is_app_uri(foreign)) << foreign;
}

TEST(AppUri, PagesAreAddressedUnderTheOrigin) {
    EXPECT_EQ(app_page_uri("picker-window/index.html"), "quorvane://localhost/picker-window/index.html");
    // A leading slash is not doubled, and an empty path gives the origin's root.
    EXPECT_EQ(app_page_uri("/index.html"), "quorvane://localhost/index.html");
    EXPECT_EQ(app_page_uri(""), "quorvane://localhost/");
    EXPECT_EQ(uri_origin(app_page_uri("picker-window/index.html")), APP_ORIGIN);
}

}  // namespace
}  // namespace quorvane
