#include "page_message_reader.h"

#include <string>

#include <gtest/gtest.h>

#include "bridge_message.h"

namespace quorvane {
namespace {

const std::string TOO_DEEP = "oversized bridge call: the message nests deeper than 64 levels";
const std::string TOO_LARGE = "oversized bridge call: the message is larger than 1048576 bytes";
const std::string NOT_AN_OBJECT = "malformed bridge call: the message is not a JSON object";

// A call whose arguments hold `levels` nested arrays; the message object and
// its `args` object are two levels more.
std::string call_nesting(std::size_t levels, const std::string& innermost = "") {
    return R"({"kind":"command","name":"copy_snippet","args":{"a":)" + std::string(levels, '[') + innermost +
           std::string(levels, ']') + "}}";
}

// A call whose one string argument makes the whole message exactly `bytes` long.
std::string call_of_size(std::size_t bytes) {
    const std::string head = R"({"kind":"command","name":"submit_vault_password","args":{"password":")";
    const std::string tail = R"("}})";
    return head + std::string(bytes - head.size() - tail.size(), 'p') + tail;
}

TEST(PageMessageReader, BoundsDepthAndSizeBeforeParsing) {
    const struct {
        const char* what;
        std::string text;
        std::string refusal;  // empty: read
    } cases[] = {
        {"depth at the limit", call_nesting(62), ""},
        {"one level over", call_nesting(63), TOO_DEEP},
        {"one level over, in objects", std::string(64, '[') + R"({"k":1})" + std::string(64, ']'), TOO_DEEP},
        {"over the limit and cut short", call_nesting(63).substr(0, 120), TOO_DEEP},
        {"100,000 levels", call_nesting(100'000), TOO_DEEP},
        {"100,000 levels never closed", std::string(100'000, '['), TOO_DEEP},
        {"size at the limit", call_of_size(PAGE_MESSAGE_MAX_BYTES), ""},
        {"one byte over", call_of_size(PAGE_MESSAGE_MAX_BYTES + 1), TOO_LARGE},
        {"a huge string", call_of_size(8 * PAGE_MESSAGE_MAX_BYTES), TOO_LARGE},
        // Size first: the depth pass never sees a text over the bound.
        {"deep and huge", std::string(2 * PAGE_MESSAGE_MAX_BYTES, '['), TOO_LARGE},
        {"deep but broken early", R"({"a":[[[}]]])", NOT_AN_OBJECT},
        {"not an object", "[[[]]]", NOT_AN_OBJECT},
        {"empty", "", NOT_AN_OBJECT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Result<Json> read = read_page_message(c.text);
        if (c.refusal.empty()) {
            ASSERT_TRUE(read.has_value()) << read.error();
            EXPECT_TRUE(read->is_object());
        } else {
            ASSERT_FALSE(read.has_value());
            EXPECT_EQ(read.error(), c.refusal);
        }
    }
    EXPECT_EQ(page_message_too_large(), TOO_LARGE);
}

// The bridge call copies its arguments out of the message: a copy that
// recurses once a level, which the bound keeps within 64.
TEST(PageMessageReader, TheBridgeCallIsReadThroughTheBound) {
    const std::string deepest = call_nesting(62, "7");
    const Result<BridgeCall> call = parse_bridge_message(deepest);
    ASSERT_TRUE(call.has_value()) << call.error();
    EXPECT_EQ(call->args.dump(), R"({"a":)" + std::string(62, '[') + "7" + std::string(62, ']') + "}");

    for (const std::string& refused : {call_nesting(100'000, "7"), call_nesting(63, "7")}) {
        const Result<BridgeCall> deep = parse_bridge_message(refused);
        ASSERT_FALSE(deep.has_value());
        EXPECT_EQ(deep.error(), TOO_DEEP);
    }
    const Result<BridgeCall> large = parse_bridge_message(call_of_size(PAGE_MESSAGE_MAX_BYTES + 1));
    ASSERT_FALSE(large.has_value());
    EXPECT_EQ(large.error(), TOO_LARGE);
}

}  // namespace
}  // namespace quorvane
