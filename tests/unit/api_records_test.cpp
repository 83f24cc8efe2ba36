/*
 * Table-driven tests for the three record readers: read_snippet_api_item,
 * read_snippet_list_response and read_snippet_api_items. Each returns a Result that holds either
 * the value or an error text. expect_reads compares one result against an expected value, or
 * against "must fail". The cases pin down a strict reading. Items may be objects or positional
 * arrays, and so may pages. Key names must match exactly after their escapes are decoded, and a
 * known key may not appear twice. Ids must be 64-bit integers and never -0. Texts must be valid
 * UTF-8 within size limits. Only JSON white space may surround the value. Unknown keys are skipped
 * at any depth. The JSONTestSuite files from QUORVANE_TESTDATA_DIR are run as values of an unknown
 * key.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "api.h"

namespace quorvane {
namespace {

using namespace std::string_literals;

// The fields every item needs besides its id, in object form.
const std::string REST = R"("title":"t","contentCipher":"c","contentIv":"v","tags":[])";

// The title, cipher and IV are fixed to "t", "c" and "v", the same values REST writes, so expected
// items differ only in id, shortcut and tags.
SnippetApiItem item(std::int64_t id, std::optional<std::string> shortcut = std::nullopt,
                    std::vector<std::string> tags = {}) {
    return SnippetApiItem{id, "t", "c", "v", std::move(tags), std::move(shortcut)};
}

SnippetListResponse page(std::vector<SnippetApiItem> items, std::optional<std::string> cursor = std::nullopt) {
    return SnippetListResponse{std::move(items), std::move(cursor)};
}

// With want set, the result must hold exactly that value. Without it, the result must fail with a
// non-empty error. The body is attached to every failure message. ASSERT here ends only this
// helper, so the caller's loop goes on to the next case.
template <class T>
void expect_reads(const Result<T>& got, const std::optional<T>& want, const std::string& body) {
    if (want) {
        ASSERT_TRUE(got.has_value()) << body << "\n  error: " << got.error();
        EXPECT_EQ(*got, *want) << body;
    } else {
        ASSERT_FALSE(got.has_value()) << body;
        EXPECT_FALSE(got.error().empty()) << body;
    }
}

// An empty want means the body must be refused.
struct PageCase {
    std::string body;
    std::optional<SnippetListResponse> want;  // none: the body must fail
};

TEST(ReadSnippetListResponse, ObjectForm) {
    const std::vector<PageCase> cases = {
        {R"({"items":[]})", page({})},
        {R"({"items":[],"nextCursor":null})", page({})},
        {R"({"nextCursor":"abc","items":[]})", page({}, "abc")},
        {R"({"items":[],"nextCursor":""})", page({}, "")},
        {R"({"\u0069tems":[],"next\u0043ursor":"\u00e9\/"})", page({}, "\xC3\xA9/")},
        {R"({"items":[{"id":1,)" + REST + R"(}],"nextCursor":"n"})", page({item(1)}, "n")},
        // Unknown keys are skipped with their values, whatever they hold.
        {R"({"a":{"b":[1,[2,{"c":null}]],"items":5},"items":[],"n":null,"x":-0,"y":-1.5e308})", page({})},
        {R"({"items":[],"Items":5,"ITEMS":null,"nextcursor":3})", page({})},
        {R"({"items":[],"x":1,"x":2})", page({})},

        {R"({"nextCursor":"abc"})", std::nullopt},
        {R"({})", std::nullopt},
        {R"({"Items":[]})", std::nullopt},
        {R"({"items":null})", std::nullopt},
        {R"({"items":{}})", std::nullopt},
        {R"({"items":"[]"})", std::nullopt},
        {R"({"items":[null]})", std::nullopt},
        {R"({"items":[5]})", std::nullopt},
        {R"({"items":[[]]})", std::nullopt},
        {R"({"items":[],"items":[]})", std::nullopt},
        {R"({"items":[],"\u0069tems":[]})", std::nullopt},
        {R"({"items":[],"nextCursor":null,"nextCursor":null})", std::nullopt},
        {R"({"nextCursor":"a","items":[],"nextCursor":"a"})", std::nullopt},
        {R"({"items":[],"nextCursor":5})", std::nullopt},
        {R"({"items":[],"nextCursor":false})", std::nullopt},
        {R"({"items":[],"nextCursor":[]})", std::nullopt},
        {R"({"items":[],"nextCursor":{}})", std::nullopt},
    };
    for (const auto& c : cases) expect_reads(read_snippet_list_response(c.body), c.want, c.body);
}

struct ItemCase {
    std::string body;
    std::optional<SnippetApiItem> want;
};

TEST(ReadSnippetApiItem, ObjectForm) {
    const std::vector<ItemCase> cases = {
        {R"({"id":1,)" + REST + "}", item(1)},
        {R"({"id":1,"shortcut":null,)" + REST + "}", item(1)},
        {R"({"id":1,)" + REST + R"(,"shortcut":""})", item(1, "")},
        {R"({"shortcut":"ab",)" + REST + R"(,"id":1})", item(1, "ab")},
        {R"({"id":1,"title":"t","contentCipher":"c","contentIv":"v","tags":["a","","b"]})", item(1, {}, {"a", "", "b"})},
        {R"({"tags":[],"contentIv":"v","contentCipher":"c","title":"t","id":2})", item(2)},
        {R"({"\u0069d":5,)" + REST + "}", item(5)},
        {R"({"i\u0064":5,)" + REST + "}", item(5)},
        {R"({"id":1,"extra":[[{"id":"x"}]],"Shortcut":3,)" + REST + "}", item(1)},
        {R"({"id":1,"title":"a\"b\\c\n\u00e9\ud83d\ude00","contentCipher":"","contentIv":"","tags":[]})",
         SnippetApiItem{1, "a\"b\\c\n\xC3\xA9\xF0\x9F\x98\x80", "", "", {}, std::nullopt}},

        // A key differing only in case is someone else's: the item then lacks its id.
        {R"({"ID":1,)" + REST + "}", std::nullopt},
        {R"({"Id":1,)" + REST + "}", std::nullopt},
        {R"({)" + REST + "}", std::nullopt},
        {R"({"id":1,"contentCipher":"c","contentIv":"v","tags":[]})", std::nullopt},
        {R"({"id":1,"title":"t","contentIv":"v","tags":[]})", std::nullopt},
        {R"({"id":1,"title":"t","contentCipher":"c","tags":[]})", std::nullopt},
        {R"({"id":1,"title":"t","contentCipher":"c","contentIv":"v"})", std::nullopt},
        {R"({"id":1,"title":"t","contentCipher":"c","contentIv":"v","tags":null})", std::nullopt},
        {R"({"id":1,"title":"t","contentCipher":"c","contentIv":"v","tags":"a"})", std::nullopt},
        {R"({"id":1,"title":"t","contentCipher":"c","contentIv":"v","tags":["a",1]})", std::nullopt},
        {R"({"id":1,"title":"t","contentCipher":"c","contentIv":"v","tags":[null]})", std::nullopt},
        {R"({"id":1,"title":"t","contentCipher":"c","contentIv":"v","tags":[["a"]]})", std::nullopt},
        {R"({"id":1,"title":null,"contentCipher":"c","contentIv":"v","tags":[]})", std::nullopt},
        {R"({"id":1,"title":5,"contentCipher":"c","contentIv":"v","tags":[]})", std::nullopt},
        {R"({"id":1,"title":"t","contentCipher":null,"contentIv":"v","tags":[]})", std::nullopt},
        {R"({"id":1,"title":"t","contentCipher":"c","contentIv":[],"tags":[]})", std::nullopt},
        {R"({"id":1,)" + REST + R"(,"shortcut":5})", std::nullopt},
        {R"({"id":1,)" + REST + R"(,"shortcut":false})", std::nullopt},
        {R"({"id":1,)" + REST + R"(,"shortcut":["a"]})", std::nullopt},
        {R"({"id":1,"id":1,)" + REST + "}", std::nullopt},
        {R"({"id":1,"\u0069d":1,)" + REST + "}", std::nullopt},
        {R"({"id":1,"shortcut":null,"shortcut":null,)" + REST + "}", std::nullopt},
        {R"({"id":1,"tags":[],)" + REST + "}", std::nullopt},
    };
    for (const auto& c : cases) expect_reads(read_snippet_api_item(c.body), c.want, c.body);
}

// The id must be a plain integer token that fits in int64. 9223372036854775807 is INT64_MAX and
// reads, while one more is refused. Forms with a fraction or exponent are refused even when their
// value is a whole number, as in 1.0, 1e3 and 0e0. Every form of negative zero is refused.
TEST(ReadSnippetApiItem, IdRange) {
    const std::vector<std::pair<std::string, std::optional<std::int64_t>>> cases = {
        {"0", 0},
        {"-1", -1},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"9223372036854775808", std::nullopt},
        {"18446744073709551615", std::nullopt},
        {"18446744073709551616", std::nullopt},
        {"-9223372036854775809", std::nullopt},
        {"1.0", std::nullopt},
        {"1e3", std::nullopt},
        {"1E3", std::nullopt},
        {"0e0", std::nullopt},
        {"-0", std::nullopt},
        {"-0.0", std::nullopt},
        {"-0e0", std::nullopt},
        {R"("5")", std::nullopt},
        {"null", std::nullopt},
        {"true", std::nullopt},
        {"[5]", std::nullopt},
        {R"({"id":5})", std::nullopt},
    };
    // Each id is tried in both record shapes: as "id" in the object form, and as the first element
    // of the array form.
    for (const auto& [id, want] : cases) {
        for (const std::string& body :
             {R"({"id":)" + id + "," + REST + "}", "[" + id + R"(,"t","c","v",[]])"}) {
            expect_reads(read_snippet_api_item(body), want ? std::optional(item(*want)) : std::nullopt, body);
        }
    }
}

// The parser reports "-0" as the integer 0, so the sign has to be caught where
// the id is read: try every byte that can end the token, in every form of record.
TEST(ReadSnippetApiItem, NegativeZeroIdInEveryPosition) {
    // Each shape holds "@" where the id goes, followed by a different byte: a comma, a space, a
    // newline, or the closing brace, in the object form and in the array form.
    const std::vector<std::string> bodies_with_id = {
        R"({"id":@,)" + REST + "}",
        R"({"id":@ ,)" + REST + "}",
        R"({"id":@)"s + "\n," + REST + "}",
        "{" + REST + R"(,"id":@})",
        "{" + REST + R"(,"id":@ })",
        R"([@,"t","c","v",[]])",
        R"([@ ,"t","c","v",[]])",
    };
    for (const auto& shape : bodies_with_id) {
        const auto at = shape.find('@');
        // replace works on a copy, so shape stays intact for the "-0" variant.
        const std::string zero = std::string(shape).replace(at, 1, "0");
        const std::string minus_zero = std::string(shape).replace(at, 1, "-0");
        expect_reads(read_snippet_api_item(zero), std::optional(item(0)), zero);
        expect_reads(read_snippet_api_item(minus_zero), std::optional<SnippetApiItem>(), minus_zero);

        // The bad page has a good item before the -0 one, so the check must also run for items
        // after the first. The error must mention "-0", so the refusal is shown to come from the
        // sign. The second entry is the array page form [[item],null].
        const std::vector<std::pair<std::string, std::string>> pages = {
            {R"({"items":[)" + zero + "," + zero + "]}", R"({"items":[)" + zero + "," + minus_zero + "]}"},
            {"[[" + zero + "],null]", "[[" + minus_zero + "],null]"},
        };
        for (const auto& [good, bad] : pages) {
            EXPECT_TRUE(read_snippet_list_response(good).has_value()) << good;
            const auto got = read_snippet_list_response(bad);
            ASSERT_FALSE(got.has_value()) << bad;
            EXPECT_NE(got.error().find("-0"), std::string::npos) << bad << ": " << got.error();
        }
        EXPECT_TRUE(read_snippet_api_items("[" + zero + "]").has_value()) << zero;
        EXPECT_FALSE(read_snippet_api_items("[" + minus_zero + "]").has_value()) << minus_zero;
        const auto alone = read_snippet_api_item(minus_zero);
        ASSERT_FALSE(alone.has_value());
        EXPECT_NE(alone.error().find("-0"), std::string::npos) << minus_zero << ": " << alone.error();
    }
    // Where the body would fail in any case (a bracket after the id, or the end
    // of input), the sign must still be what is caught.
    for (const std::string& body : {"[-0]"s, "[-0"s, R"({"id":-0)"s, R"({"id":-0})"s}) {
        const auto got = read_snippet_api_item(body);
        ASSERT_FALSE(got.has_value()) << body;
        EXPECT_NE(got.error().find("-0"), std::string::npos) << body << ": " << got.error();
    }
}

// The positional order is id, title, contentCipher, contentIv, tags, then an optional sixth
// element for the shortcut, which must be a string or null. A seventh element is refused even when
// it is null. White space between tokens is allowed.
TEST(ReadSnippetApiItem, ArrayForm) {
    const std::vector<ItemCase> cases = {
        {R"([5,"t","c","v",[]])", item(5)},
        {R"([5,"t","c","v",[],null])", item(5)},
        {R"([5,"t","c","v",[],""])", item(5, "")},
        {R"([5,"t","c","v",["x","y"],"s"])", item(5, "s", {"x", "y"})},
        {R"( [ 5 , "t" , "c" , "v" , [ ] ] )", item(5)},

        {R"([5,"t","c","v",[],null,0])", std::nullopt},
        {R"([5,"t","c","v",[],"s",null])", std::nullopt},
        {R"([5,"t","c","v"])", std::nullopt},
        {R"([5])", std::nullopt},
        {R"([])", std::nullopt},
        {R"([5,"t","c",[],"v"])", std::nullopt},
        {R"(["t",5,"c","v",[]])", std::nullopt},
        {R"([5,"t","c","v",null])", std::nullopt},
        {R"([5,"t","c",null,[]])", std::nullopt},
        {R"([5,"t","c","v",[1]])", std::nullopt},
        {R"([5,"t","c","v",[],5])", std::nullopt},
        {R"([5,"t","c","v",[],[]])", std::nullopt},
        {R"([null,"t","c","v",[]])", std::nullopt},
    };
    for (const auto& c : cases) expect_reads(read_snippet_api_item(c.body), c.want, c.body);
}

// A page array must have exactly two elements: the items, then the cursor as a string or null. The
// cursor is not optional here, so "[[]]" fails. Items inside either page form may mix the object
// and array forms, and their order is kept.
TEST(ReadSnippetListResponse, ArrayAndMixedForms) {
    const std::string obj1 = R"({"id":1,)" + REST + "}";
    const std::string arr2 = R"([2,"t","c","v",[],"s"])";
    const std::vector<PageCase> cases = {
        {"[[],null]", page({})},
        {R"([[],"c"])", page({}, "c")},
        {R"([[],""])", page({}, "")},
        {"[[" + obj1 + "," + arr2 + "],null]", page({item(1), item(2, "s")})},
        {R"({"items":[)" + arr2 + "," + obj1 + R"(],"nextCursor":"n"})", page({item(2, "s"), item(1)}, "n")},

        {"[[]]", std::nullopt},
        {"[]", std::nullopt},
        {"[[],null,null]", std::nullopt},
        {R"([[],null,"x"])", std::nullopt},
        {"[null,null]", std::nullopt},
        {"[{},null]", std::nullopt},
        {"[[],5]", std::nullopt},
        {R"(["c",[]])", std::nullopt},
        {"[[" + obj1 + ",[2]],null]", std::nullopt},
    };
    for (const auto& c : cases) expect_reads(read_snippet_list_response(c.body), c.want, c.body);
}

// This reader takes a bare array of items, so a page in either form is refused, as is a trailing
// comma.
TEST(ReadSnippetApiItems, TopValueIsTheItemsArray) {
    const std::string obj1 = R"({"id":1,)" + REST + "}";
    using Items = std::vector<SnippetApiItem>;
    const std::vector<std::pair<std::string, std::optional<Items>>> cases = {
        {"[]", Items{}},
        {" [ ] \n", Items{}},
        {"[" + obj1 + R"(,[2,"t","c","v",[]]])", Items{item(1), item(2)}},
        {R"({"items":[]})", std::nullopt},
        {"[[],null]", std::nullopt},
        {"[null]", std::nullopt},
        {obj1, std::nullopt},
        {"null", std::nullopt},
        {"[" + obj1 + ",]", std::nullopt},
    };
    for (const auto& [body, want] : cases) expect_reads(read_snippet_api_items(body), want, body);
}

// Only space, tab, CR and LF may surround the value. A form feed, a vertical tab, a no-break
// space, a BOM (whole or cut short), comments, NUL bytes and any trailing value or character are
// refused. So are an empty body and one of white space alone. All three readers are checked with
// each body.
TEST(ReadRecords, OnlyJsonWhiteSpaceAroundTheValue) {
    const std::string good = R"({"items":[]})";
    expect_reads(read_snippet_list_response(" \t\r\n" + good + "\n\r\t  \n"), std::optional(page({})), good);
    const std::vector<std::string> bad_bodies = {
        "",
        " \n",
        good + "x",
        good + ",",
        good + "}",
        good + "]",
        good + good,
        good + " " + good,
        good + "0",
        good + "\f",
        good + "\v",
        good + "\xC2\xA0",  // no-break space
        good + "/**/",
        good + "//",
        good + "\0"s,
        good + "\0x"s,
        good + "\n\0 garbage"s,
        "\0"s + good,
        "\xEF\xBB\xBF" + good,
        "\xEF\xBB" + good,
        " \xEF\xBB\xBF" + good,
        "\f" + good,
        R"("items")",
        "5",
        "-0",
        "null",
        "true",
        "1e3",
    };
    for (const auto& body : bad_bodies) {
        expect_reads(read_snippet_list_response(body), std::optional<SnippetListResponse>(), body);
        expect_reads(read_snippet_api_item(body), std::optional<SnippetApiItem>(), body);
        expect_reads(read_snippet_api_items(body), std::optional<std::vector<SnippetApiItem>>(), body);
    }
}

// Scalars are refused as items, and so is a page object, because it lacks the item fields. The
// page reader's error names the expected type, "struct SnippetListResponse".
TEST(ReadRecords, ItemBodyMustBeAStructure) {
    for (const std::string body : {R"("x")", "0", "null", "false", R"({"items":[]})"}) {
        const auto got = read_snippet_api_item(body);
        ASSERT_FALSE(got.has_value()) << body;
    }
    const auto got = read_snippet_list_response(R"("x")");
    ASSERT_FALSE(got.has_value());
    EXPECT_NE(got.error().find("struct SnippetListResponse"), std::string::npos) << got.error();
}

// An object-form item whose title carries its number, so a mix-up in order or content shows in the
// comparison.
std::string item_body(int i) {
    return R"({"id":)" + std::to_string(i) + R"(,"title":"title )" + std::to_string(i) +
           R"(","contentCipher":"c","contentIv":"v","tags":["t"]})";
}

// The page holds 201 items: 0 to 199 in object form, then item 200 in array form. One bad item at
// either end refuses the whole page, with no partial result. A bad cursor after all the good items
// does the same.
TEST(ReadSnippetListResponse, OneBadItemFailsThePage) {
    std::string items;
    std::vector<SnippetApiItem> want;
    for (int i = 0; i < 200; ++i) {
        items += item_body(i) + ",";
        want.push_back(SnippetApiItem{i, "title " + std::to_string(i), "c", "v", {"t"}, std::nullopt});
    }
    const std::string last_good = R"([200,"title 200","c","v",["t"]])";
    want.push_back(SnippetApiItem{200, "title 200", "c", "v", {"t"}, std::nullopt});
    const std::string good = R"({"items":[)" + items + last_good + R"(],"nextCursor":"n"})";
    expect_reads(read_snippet_list_response(good), std::optional(page(want, "n")), "200 good items");

    for (const std::string bad : {R"({"id":"200","title":"t","contentCipher":"c","contentIv":"v","tags":[]})",
                                  R"({"id":200,"title":"t","contentCipher":"c","contentIv":"v"})",
                                  R"([200,"t","c","v",[],null,null])", "null"}) {
        expect_reads(read_snippet_list_response(R"({"items":[)" + items + bad + R"(],"nextCursor":"n"})"),
                     std::optional<SnippetListResponse>(), "last item: " + bad);
        expect_reads(read_snippet_list_response(R"({"items":[)" + bad + "," + items + last_good + "]}"),
                     std::optional<SnippetListResponse>(), "first item: " + bad);
        expect_reads(read_snippet_api_items("[" + items + bad + "]"), std::optional<std::vector<SnippetApiItem>>(),
                     "last item: " + bad);
    }
    // A fault after the items, too, takes the items with it.
    expect_reads(read_snippet_list_response(R"({"items":[)" + items + last_good + R"(],"nextCursor":7})"),
                 std::optional<SnippetListResponse>(), "bad cursor after good items");
}

// The true entries are raw UTF-8, an escaped surrogate pair, and an escaped NUL. Overlong and
// truncated sequences, encoded surrogates, code points above U+10FFFF, lone or swapped surrogate
// escapes, and raw control characters are refused. Each text is tried in a title, a tag, a
// shortcut, a cursor, a value nested under an unknown key, and as a key itself.
TEST(ReadRecords, TextsMustBeUtf8) {
    const std::vector<std::pair<std::string, bool>> titles = {
        {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", true},
        {R"(\ud83d\ude00)", true},
        {R"(\u0000)", true},
        {"\xFF", false},
        {"a\x80", false},
        {"\xC0\xAF", false},          // overlong "/"
        {"\xED\xA0\x80", false},      // an encoded surrogate
        {"\xF4\x90\x80\x80", false},  // beyond U+10FFFF
        {"\xE2\x82", false},          // cut short
        {R"(\ud800)", false},
        {R"(\udc00)", false},
        {R"(\ud800x)", false},
        {R"(\ud800\u0041)", false},
        {R"(\ude00\ud83d)", false},
        {"\x01", false},  // control characters must be escaped
        {"\t", false},
    };
    for (const auto& [text, ok] : titles) {
        for (const std::string& body : {
                 R"({"id":1,"title":")" + text + R"(","contentCipher":"c","contentIv":"v","tags":[]})",
                 R"({"id":1,"title":"t","contentCipher":"c","contentIv":"v","tags":[")" + text + R"("]})",
                 R"({"id":1,)" + REST + R"(,"shortcut":")" + text + R"("})",
             }) {
            EXPECT_EQ(read_snippet_api_item(body).has_value(), ok) << body;
        }
        for (const std::string& body : {
                 R"({"items":[],"nextCursor":")" + text + R"("})",
                 R"({"items":[],"unknown":[{"deep":")" + text + R"("}]})",
                 R"({"items":[],")" + text + R"(":1})",
             }) {
            EXPECT_EQ(read_snippet_list_response(body).has_value(), ok) << body;
        }
    }
}

// Puts depth opening brackets and closing closing brackets as the value of the unknown key "deep";
// only depth == closing makes a valid page.
std::string deep_arrays(std::size_t depth, std::size_t closing) {
    return R"({"items":[],"deep":)" + std::string(depth, '[') + std::string(closing, ']') + "}";
}

// 100,000 levels under an unknown key must be skipped and still read. One bracket too few or too
// many refuses the page. Objects keyed "items" nested inside the unknown key "a" are skipped and
// are not taken as the page's items, so the page stays empty.
TEST(ReadRecords, DeepNestingUnderAnUnknownKey) {
    constexpr std::size_t DEPTH = 100'000;
    expect_reads(read_snippet_list_response(deep_arrays(DEPTH, DEPTH)), std::optional(page({})), "balanced");
    expect_reads(read_snippet_list_response(deep_arrays(DEPTH, DEPTH - 1)), std::optional<SnippetListResponse>(),
                 "one bracket short");
    expect_reads(read_snippet_list_response(deep_arrays(DEPTH, DEPTH + 1)), std::optional<SnippetListResponse>(),
                 "one bracket over");

    std::string objects = R"({"items":[],"a":)";
    for (std::size_t i = 0; i < DEPTH; ++i) objects += R"({"items":)";
    objects += "null" + std::string(DEPTH, '}') + "}";
    expect_reads(read_snippet_list_response(objects), std::optional(page({})), "nested objects");
}

// Every accepted document of the suite must be skippable as an unknown key's
// value, and every rejected one must fail the page that holds it.
class JsonTestSuite : public ::testing::Test {
protected:
    // Puts the file's bytes, unchanged, as the value of the unknown key "x" in an otherwise valid
    // empty page.
    static std::string wrapped(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        return R"({"items":[],"x":)" + bytes + "}";
    }

    // The suite's y_, n_ and i_ prefixes mark accepted, rejected and undecided files. Sorting
    // gives a stable order for the failure messages.
    static std::vector<std::filesystem::path> files(std::string_view prefix) {
        std::vector<std::filesystem::path> out;
        for (const auto& entry : std::filesystem::directory_iterator(DIR))
            if (entry.path().filename().string().starts_with(prefix)) out.push_back(entry.path());
        std::sort(out.begin(), out.end());
        return out;
    }

    static inline const std::filesystem::path DIR =
        std::filesystem::path(QUORVANE_TESTDATA_DIR) / "json-testsuite" / "test_parsing";
};

// The minimum count keeps a missing or empty data folder from passing with no cases. Each accepted
// file must be skipped and leave exactly the empty page.
TEST_F(JsonTestSuite, AcceptedDocumentsAreSkipped) {
    const auto accepted = files("y_");
    ASSERT_GE(accepted.size(), 90U);
    for (const auto& file : accepted) {
        const auto got = read_snippet_list_response(wrapped(file));
        EXPECT_TRUE(got.has_value()) << file.filename() << ": " << got.error();
        if (got) {
            EXPECT_EQ(*got, page({})) << file.filename();
        }
    }
}

// No rejected file is completed into a valid page by the wrapping: the
// unterminated ones (n_structure_open_object, n_structure_unclosed_object, ...)
// still lack the page's own closing brace, and n_structure_UTF8_BOM_no_data
// puts a BOM where a value must stand. None of the accepted files starts with a BOM.
TEST_F(JsonTestSuite, RejectedDocumentsFailThePage) {
    // As above, the minimum count keeps a missing folder from passing with no cases.
    const auto rejected = files("n_");
    ASSERT_GE(rejected.size(), 180U);
    for (const auto& file : rejected)
        EXPECT_FALSE(read_snippet_list_response(wrapped(file)).has_value()) << file.filename();
}

// The files the suite leaves to the reader's choice.
TEST_F(JsonTestSuite, UndecidedDocuments) {
    // Numbers beyond a double's range fail even where they would be skipped:
    // the parser limits the range of numbers, which RFC 8259 allows.
    const std::set<std::string> out_of_range = {
        "i_number_huge_exp.json",          "i_number_neg_int_huge_exp.json", "i_number_pos_double_huge_exp.json",
        "i_number_real_neg_overflow.json", "i_number_real_pos_overflow.json",
    };
    // The undecided files expected to fail are the ones listed below. Every other i_ file must
    // read as an empty page.
    const auto undecided = files("i_");
    ASSERT_GE(undecided.size(), 30U);
    for (const auto& file : undecided) {
        const auto name = file.filename().string();
        // Texts must be UTF-8 (the UTF-16 files hold NUL bytes), and a BOM
        // inside the page is no JSON.
        const bool fails = name.starts_with("i_string_") || name == "i_object_key_lone_2nd_surrogate.json" ||
                           name == "i_structure_UTF-8_BOM_empty_object.json" ||
                           out_of_range.contains(name);
        EXPECT_EQ(read_snippet_list_response(wrapped(file)).has_value(), !fails) << name;
    }
}

// Each text field at its limit is read; one byte more refuses the record, and
// the error names the field and where it stood.
TEST(ReadSnippetApiItem, TextsBeyondTheirLimitsAreRefused) {
    // A JSON string of n 'A' bytes, so n counts only its content, not the quotes.
    const auto text = [](std::size_t n) { return "\"" + std::string(n, 'A') + "\""; };
    // A valid id-1 item in which only the named field takes the given value. The shortcut is not
    // among the default fields, so it is appended.
    const auto item_with = [](const std::string& key, const std::string& value) {
        std::string fields[] = {R"("title":"t")", R"("contentCipher":"c")", R"("contentIv":"v")", R"("tags":[])"};
        const std::string keys[] = {"title", "contentCipher", "contentIv", "tags"};
        std::string body = R"({"id":1)";
        for (std::size_t i = 0; i < std::size(keys); ++i)
            body += "," + (keys[i] == key ? "\"" + key + "\":" + value : fields[i]);
        if (key == "shortcut") body += R"(,"shortcut":)" + value;
        return body + "}";
    };
    // A tags array of count strings, each of size bytes.
    const auto tags = [&](std::size_t count, std::size_t size) {
        std::string list = "[";
        for (std::size_t i = 0; i < count; ++i) list += (i ? "," : "") + text(size);
        return list + "]";
    };
    // The messages give a path from "$" with the type read at each level, the field (with an
    // element index for tags) and the measured size. The tags[256] index counts from zero, so it
    // is the 257th tag, one more than MAX_TAGS.
    const struct {
        std::string key;
        std::string at_limit, over;
        std::string error;
    } cases[] = {
        {"title", text(MAX_TITLE_BYTES), text(MAX_TITLE_BYTES + 1),
         "at $ (struct SnippetApiItem).title: title of 4097 bytes is beyond the 4096-byte limit"},
        {"contentCipher", text(MAX_CIPHER_BASE64_BYTES), text(MAX_CIPHER_BASE64_BYTES + 1),
         "at $ (struct SnippetApiItem).contentCipher: contentCipher of 1048577 bytes is beyond the 1048576-byte "
         "limit"},
        {"contentIv", text(MAX_IV_BASE64_BYTES), text(MAX_IV_BASE64_BYTES + 1),
         "at $ (struct SnippetApiItem).contentIv: contentIv of 65 bytes is beyond the 64-byte limit"},
        {"shortcut", text(MAX_SHORTCUT_BYTES), text(MAX_SHORTCUT_BYTES + 1),
         "at $ (struct SnippetApiItem).shortcut: shortcut of 1025 bytes is beyond the 1024-byte limit"},
        {"tags", tags(2, MAX_TAG_BYTES), "[" + text(1) + "," + text(MAX_TAG_BYTES + 1) + "]",
         "at $ (struct SnippetApiItem).tags[1]: tag of 1025 bytes is beyond the 1024-byte limit"},
        {"tags", tags(MAX_TAGS, 1), tags(MAX_TAGS + 1, 1),
         "at $ (struct SnippetApiItem).tags[256]: more than 256 tags"},
    };
    // At the limit the item must read; one over, it must fail with exactly the expected message.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        const auto fits = read_snippet_api_item(item_with(c.key, c.at_limit));
        ASSERT_TRUE(fits.has_value()) << fits.error();
        const auto refused = read_snippet_api_item(item_with(c.key, c.over));
        ASSERT_FALSE(refused.has_value());
        EXPECT_EQ(refused.error(), c.error);
    }

    // Inside a page and in the array form the same limits hold.
    const std::string long_title = text(MAX_TITLE_BYTES + 1);
    // In a page, the path runs through the page type and the item's index, items[1] here, before
    // the item's own type and field. The item at that index is in array form, where the title is
    // its second element.
    EXPECT_EQ(read_snippet_list_response(R"({"items":[{"id":1,)" + REST + "},[2," + long_title + R"(,"c","v",[]]]})")
                  .error(),
              "at $ (struct SnippetListResponse).items[1] (struct SnippetApiItem).title: title of 4097 bytes is "
              "beyond the 4096-byte limit");
    // The cursor has no limit of its own.
    EXPECT_TRUE(read_snippet_list_response(R"({"items":[],"nextCursor":)" + text(64 * 1024) + "}").has_value());
}

}  // namespace
}  // namespace quorvane
