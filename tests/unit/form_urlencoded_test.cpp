/*
 * Tests form_urlencode, which percent-encodes one name or value in form-urlencoded style, and
 * form_urlencoded_parse, which splits such text into FormPair name and value pairs. Both are
 * checked against the WHATWG URL conformance data, against hand-picked cases for spaces, bad
 * escapes and broken UTF-8, and against each other in a round trip.
 */
#include "form_urlencoded.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>
#include <nlohmann/json.hpp>

namespace quorvane {
namespace {

TEST(FormUrlencode, SerializerConformanceData) {
    std::ifstream file(QUORVANE_TESTDATA_DIR "/whatwg-url/urlsearchparams-stringifier-data.json");
    ASSERT_TRUE(file) << "test data missing";
    const auto data = nlohmann::json::parse(file);
    int checked = 0;
    for (const auto& row : data["serialize"]) {
        std::string out;
        for (const auto& pair : row["pairs"]) {
            // form_urlencode encodes one string at a time, so the test joins the pairs with "="
            // and "&" itself.
            if (!out.empty()) out += '&';
            out += form_urlencode(pair[0].get<std::string>()) + "=" + form_urlencode(pair[1].get<std::string>());
        }
        EXPECT_EQ(out, row["expected"].get<std::string>()) << row["test"];
        ++checked;
    }
    EXPECT_GT(checked, 10);
}

TEST(FormUrlencode, CursorValues) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"a b&c", "a+b%26c"},
        {"", ""},
        {"AZaz09*-._", "AZaz09*-._"},
        {"~!'()/?#[]@$,;:", "%7E%21%27%28%29%2F%3F%23%5B%5D%40%24%2C%3B%3A"},
        {"\xC3\xA9\x7F", "%C3%A9%7F"},
        {"\xFF", "%FF"},
    };
    for (const auto& c : cases) EXPECT_EQ(form_urlencode(c.in), c.out) << c.in;
}

TEST(FormUrlencodedParse, ParserConformanceData) {
    std::ifstream file(QUORVANE_TESTDATA_DIR "/whatwg-url/urlencoded-parser-data.json");
    ASSERT_TRUE(file) << "test data missing";
    const auto data = nlohmann::json::parse(file);
    int checked = 0;
    for (const auto& row : data) {
        std::vector<FormPair> expected;
        for (const auto& pair : row["output"]) expected.emplace_back(pair[0], pair[1]);
        EXPECT_EQ(form_urlencoded_parse(row["input"].get<std::string>()), expected) << row["input"];
        ++checked;
    }
    // Every row was compared, so an empty or cut-down data file cannot pass unnoticed.
    EXPECT_EQ(checked, static_cast<int>(data.size()));
    EXPECT_GT(checked, 30);
}

TEST(FormUrlencodedParse, EscapesSpacesAndBrokenUtf8) {
    const struct {
        std::string in;
        std::vector<FormPair> out;
    } cases[] = {
        {"salt=ab+c%2B%3D%3d", {{"salt", "ab c+=="}}},
        {"a=%zz%4&b=%", {{"a", "%zz%4"}, {"b", "%"}}},
        {"a=%00b", {{"a", std::string("\0b", 2)}}},
        {"%2B=%26", {{"+", "&"}}},
        {"a=\xC3\xA9&b=%C3%A9", {{"a", "\xC3\xA9"}, {"b", "\xC3\xA9"}}},
        {"a=\xFFx&b=%ED%A0%80", {{"a", "\xEF\xBF\xBDx"}, {"b", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}}},
        {"email", {{"email", ""}}},
        {"=&==", {{"", ""}, {"", "="}}},
    };
    for (const auto& c : cases) EXPECT_EQ(form_urlencoded_parse(c.in), c.out) << c.in;
}

// Whatever the serializer writes, the parser reads back.
TEST(FormUrlencodedParse, ReadsWhatTheSerializerWrites) {
    // Values include characters that need escaping, multibyte UTF-8 and base64 text with + / =,
    // each used as both name and value.
    const std::string values[] = {"", "a b&c=d", "+%/?#", "\xC3\xA9\xE2\x9C\x93", "c2FsdA+/=="};
    for (const auto& name : values) {
        for (const auto& value : values) {
            const auto text = form_urlencode(name) + "=" + form_urlencode(value);
            EXPECT_EQ(form_urlencoded_parse(text), (std::vector<FormPair>{{name, value}})) << text;
        }
    }
}

}  // namespace
}  // namespace quorvane
