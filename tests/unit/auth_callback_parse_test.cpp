#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "auth_callback.h"

namespace quorvane {

void PrintTo(const AuthCallback& callback, std::ostream* out) {
    *out << "{" << callback.token << ", " << callback.salt << ", " << callback.email << "}";
}

namespace {

AuthCallback callback(std::string token, std::string salt, std::string email) {
    return {std::move(token), std::move(salt), std::move(email)};
}

TEST(ParseAuthCallback, ReadsTheThreePairsOfTheQuery) {
    const auto usual = callback("tok", "c2FsdA==", "a@b.c");
    const struct {
        std::string url;
        std::optional<AuthCallback> out;
    } cases[] = {
        {"quorvane://auth?token=tok&salt=c2FsdA%3D%3D&email=a%40b.c", usual},
        // Scheme in any case; host, path and fragment do not matter, nor pair order or other names.
        {"QUORVANE://AUTH?email=a@b.c&salt=c2FsdA==&token=tok", usual},
        {"quorvane:?token=tok&salt=c2FsdA==&email=a@b.c#token=other", usual},
        {"quorvane://user:pw@elsewhere:8080/deep/path?x=1&token=tok&salt=c2FsdA==&email=a@b.c&y", usual},
        {"quorvane:opaque/path?token=tok&salt=c2FsdA==&email=a@b.c", usual},
        {" quorvane://auth?token=t\nok&salt=c2FsdA==&email=a@b.c\t", usual},
        // The last of repeated names counts; empty values and a bare name are present.
        {"quorvane://auth?salt=first&token=tok&salt=c2FsdA==&email=a@b.c", usual},
        {"quorvane://auth?token=&salt=&email=", callback("", "", "")},
        {"quorvane://auth?token=t&salt=s&email", callback("t", "s", "")},
        // "+" is a space; a "+" of the salt survives only percent-encoded.
        {"quorvane://auth?token=a+b&salt=ab+c%2B%3D&email=x", callback("a b", "ab c+=", "x")},
        {"quorvane://auth?token=%zz%4&salt=%E2%9C%93&email=%FF", callback("%zz%4", "\xE2\x9C\x93", "\xEF\xBF\xBD")},
        // Rejected: a missing or differently spelt name, a fragment-only query, another scheme, no URL.
        {"quorvane://auth?Token=tok&salt=s&email=e", std::nullopt},
        {"quorvane://auth?token=tok&salt=s", std::nullopt},
        {"quorvane://auth#token=tok&salt=s&email=e", std::nullopt},
        {"quorvanex://auth?token=tok&salt=s&email=e", std::nullopt},
        {"https://auth?token=tok&salt=s&email=e", std::nullopt},
        {"/usr/bin/quorvane", std::nullopt},
        {"C:\\Program Files\\Quorvane\\quorvane.exe", std::nullopt},
        {"", std::nullopt},
        {"quorvane://a b/?token=tok&salt=s&email=e", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_auth_callback(c.url), c.out) << c.url;
}

}  // namespace
}  // namespace quorvane
