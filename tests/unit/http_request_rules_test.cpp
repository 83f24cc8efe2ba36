/*
 * Tests the HTTP client's request rules: which header values may be sent, how a redirect's
 * Location is resolved against the address that answered, when credentials may follow a redirect,
 * and which base addresses parse as absolute. Each test calls the functions directly and compares
 * the results with fixed expectations.
 */
#include <gtest/gtest.h>

#include "http_client.h"
#include "http_redirect.h"

namespace quorvane {
namespace {

TEST(HeaderValue, ControlCharactersOtherThanTabCannotBeSent) {
    EXPECT_TRUE(is_valid_header_value("Bearer abc.DEF-123_~+/="));
    EXPECT_TRUE(is_valid_header_value("Bearer a\tb"));
    EXPECT_TRUE(is_valid_header_value("Bearer \xC3\xA9"));
    // Each bad value holds one control byte: line feed, carriage return, 0x01, DEL or 0x1F at the
    // end. The literals are split so that a hex escape cannot swallow the following "b" as one
    // more hex digit.
    for (const char* bad : {"a\nb", "a\rb", "a\x01" "b", "a\x7F" "b", "a\x1F"}) {
        EXPECT_FALSE(is_valid_header_value(bad)) << bad;
    }
    // The string is built with an explicit length of 3, so the NUL byte stays inside it instead of
    // ending it.
    EXPECT_FALSE(is_valid_header_value(std::string("a\0b", 3)));
}

TEST(Redirects, LocationIsResolvedAgainstTheAnsweringAddress) {
    const std::string from = "https://svc.example:8443/Quorvane/api/snippets?limit=200";
    const struct {
        const char* location;
        const char* to;
    } cases[] = {
        {"/Quorvane/redirect/1?limit=200", "https://svc.example:8443/Quorvane/redirect/1?limit=200"},
        {"other?x=1", "https://svc.example:8443/Quorvane/api/other?x=1"},
        {"https://127.0.0.1:9/x", "https://127.0.0.1:9/x"},
    };
    for (const auto& c : cases) {
        auto to = resolve_redirect(from, c.location);
        ASSERT_TRUE(to.has_value()) << c.location << ": " << to.error();
        EXPECT_EQ(*to, c.to);
    }
    // Plain http is refused even for the same host, and so is the same address written with an
    // upper-case HTTP scheme. Other schemes are refused as well.
    EXPECT_FALSE(resolve_redirect(from, "http://svc.example/x").has_value());
    EXPECT_FALSE(resolve_redirect(from, "HTTP://svc.example:8443/Quorvane/api/snippets?limit=200").has_value());
    EXPECT_FALSE(resolve_redirect(from, "ftp://svc.example/x").has_value());
    EXPECT_FALSE(resolve_redirect(from, "file:///etc/passwd").has_value());
}

TEST(Redirects, CredentialsStayWithTheSameHostAndPort) {
    // Host case and an explicit 443 on https do not separate the two addresses.
    EXPECT_TRUE(same_origin_host("https://a.example/x", "https://A.example:443/y"));
    EXPECT_FALSE(same_origin_host("https://a.example/x", "https://b.example/x"));
    EXPECT_FALSE(same_origin_host("https://localhost:8443/x", "https://127.0.0.1:8443/x"));
    EXPECT_FALSE(same_origin_host("https://a.example/x", "https://a.example:8443/x"));
    EXPECT_FALSE(same_origin_host("https://a.example/x", "http://a.example/x"));
}

TEST(Urls, BaseAddressMustBeAbsolute) {
    EXPECT_EQ(parse_absolute_url("https://localhost:8443/Quorvane/api/snippets?limit=200").value(),
              "https://localhost:8443/Quorvane/api/snippets?limit=200");
    EXPECT_FALSE(parse_absolute_url("/Quorvane/api/snippets?limit=200").has_value());
    EXPECT_FALSE(parse_absolute_url("https://[::1/api").has_value());
    EXPECT_FALSE(parse_absolute_url("https://exa mple/api").has_value());
}

}  // namespace
}  // namespace quorvane
