#include "url_query.h"

#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

namespace quorvane {

void PrintTo(const UrlSchemeAndQuery& url, std::ostream* out) {
    *out << url.scheme << " " << (url.query ? "?" + *url.query : "(no query)");
}

namespace {

bool is_special_scheme(const std::string& scheme) {
    for (const char* special : {"ftp", "file", "http", "https", "ws", "wss"}) {
        if (scheme == special) return true;
    }
    return false;
}

// The URL parser's own test data. The cases that apply are those parsed
// without a base: with a base an input may be relative, which the reader
// never resolves. Of those, every case that parses must give the same
// `protocol` and `search`. A case that must fail has to fail here too when its
// scheme is not special; for special schemes the reader leaves host validity
// (domains, IPv4, IDNA) unchecked, so their failures are not compared.
TEST(ReadUrlSchemeAndQuery, AgreesWithTheUrlParserData) {
    std::ifstream file(QUORVANE_TESTDATA_DIR "/whatwg-url/urltestdata.json");
    ASSERT_TRUE(file) << "test data missing";
    const auto data = nlohmann::json::parse(file);
    int parsed = 0, failures = 0, opaque = 0;
    for (const auto& row : data) {
        if (!row.is_object() || !row["base"].is_null()) continue;
        const auto input = row["input"].get<std::string>();
        const auto read = read_url_scheme_and_query(input);
        if (row.value("failure", false)) {
            if (read && is_special_scheme(read->scheme)) continue;
            EXPECT_EQ(read, std::nullopt) << input;
            ++failures;
            continue;
        }
        ASSERT_TRUE(read.has_value()) << input;
        EXPECT_EQ(read->scheme + ":", row["protocol"].get<std::string>()) << input;
        const std::string search = read->query && !read->query->empty() ? "?" + *read->query : "";
        EXPECT_EQ(search, row["search"].get<std::string>()) << input;
        ++parsed;
        if (!is_special_scheme(read->scheme)) ++opaque;
    }
    // How much of the data applied, so that a change of the file cannot empty the test.
    EXPECT_GT(parsed, 200);
    EXPECT_GT(opaque, 60);
    EXPECT_GT(failures, 30);
}

TEST(ReadUrlSchemeAndQuery, SchemeAndQueryOfTheCallbackScheme) {
    const struct {
        std::string in;
        std::optional<UrlSchemeAndQuery> out;
    } cases[] = {
        {"quorvane://auth?a=b", UrlSchemeAndQuery{"quorvane", "a=b"}},
        {"QuorVane:?a=b#c?d", UrlSchemeAndQuery{"quorvane", "a=b"}},
        {"quorvane:x#?a=b", UrlSchemeAndQuery{"quorvane", std::nullopt}},
        {"quorvane:x?", UrlSchemeAndQuery{"quorvane", ""}},
        {" \x01quorvane://h/p?a=b c\"<>'\t\n \x7F", UrlSchemeAndQuery{"quorvane", "a=b%20c%22%3C%3E'%20%7F"}},
        {"quor\nvane://user:pw@h:1/p?q", UrlSchemeAndQuery{"quorvane", "q"}},
        {"quorvane://a?b@c", UrlSchemeAndQuery{"quorvane", "b@c"}},
        {"quorvane://[::1]:65535/?q", UrlSchemeAndQuery{"quorvane", "q"}},
        {"quorvane://[1:2:3:4:5:6:1.2.3.4]?q", UrlSchemeAndQuery{"quorvane", "q"}},
        {"quorvane:?\xC3\xA9\xFF", UrlSchemeAndQuery{"quorvane", "%C3%A9%EF%BF%BD"}},
        {"quorvane", std::nullopt},
        {"//auth?token=t", std::nullopt},
        {"1quorvane:?q", std::nullopt},
        {"quor_vane:?q", std::nullopt},
        {"quorvane://a b/?q", std::nullopt},
        {"quorvane://u@/?q", std::nullopt},
        {"quorvane://:1/?q", std::nullopt},
        {"quorvane://h:65536/?q", std::nullopt},
        {"quorvane://h:1x/?q", std::nullopt},
        {"quorvane://[::1/?q", std::nullopt},
        {"quorvane://[1:2::3::4]/?q", std::nullopt},
        {"quorvane://[::1.2.3.04]/?q", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(read_url_scheme_and_query(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace quorvane
