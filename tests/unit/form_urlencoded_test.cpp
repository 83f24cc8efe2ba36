#include "form_urlencoded.h"

#include <gtest/gtest.h>

#include <fstream>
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

}  // namespace
}  // namespace quorvane
