/*
 * Tests the helpers that pull typed arguments out of a command call's JSON args, and the exact
 * text of their errors. take_int64_arg goes by how the value is stored: it takes only integers
 * within signed 64-bit range, not floats with whole values. take_string_arg takes only strings.
 * Both report "missing key" when the args are not an object or lack the exact key, and every
 * message names both the key and the command. command_not_found echoes the name exactly as given.
 */
#include "args.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace quorvane {
namespace {

// Only the name and args are set; every other field of the call keeps its default.
CommandCall call_with(const char* name, Json args) {
    CommandCall call;
    call.name = name;
    call.args = std::move(args);
    return call;
}

// The command name inside these messages must match the name passed to call_with in the tests that
// use them.
const std::string NOT_INT = "invalid args `id` for command `copy_snippet`: expected a signed 64-bit integer";
const std::string MISSING_ID = "invalid args `id` for command `copy_snippet`: missing key";

TEST(TakeInt64Arg, AcceptsIntegersWrittenAsIntegersWithinRange) {
    const struct {
        const char* args;
        std::int64_t expected;
    } cases[] = {
        {R"({"id": 7})", 7},
        {R"({"id": 0})", 0},
        {R"({"id": -1})", -1},
        {R"({"id": -0})", 0},
        {R"({"id": 9223372036854775807})", std::numeric_limits<std::int64_t>::max()},
        {R"({"id": -9223372036854775808})", std::numeric_limits<std::int64_t>::min()},
        {R"({"other": "x", "id": 12})", 12},
    };
    for (const auto& c : cases) {
        const auto got = take_int64_arg(call_with("copy_snippet", Json::parse(c.args)), "id");
        ASSERT_TRUE(got.has_value()) << c.args << ": " << got.error();
        EXPECT_EQ(*got, c.expected) << c.args;
    }
}

TEST(TakeInt64Arg, RefusesEverythingElseNamingKeyAndCommand) {
    const struct {
        const char* args;
        // A reference member is enough here because it binds to the namespace-scope strings, which
        // outlive the table.
        const std::string& expected;
    } cases[] = {
        {R"({"id": 7.0})", NOT_INT},
        {R"({"id": 7e0})", NOT_INT},
        {R"({"id": 7E+0})", NOT_INT},
        {R"({"id": "7"})", NOT_INT},
        {R"({"id": 9223372036854775808})", NOT_INT},
        {R"({"id": 18446744073709551615})", NOT_INT},
        {R"({"id": 18446744073709551616})", NOT_INT},
        {R"({"id": -9223372036854775809})", NOT_INT},
        {R"({"id": null})", NOT_INT},
        {R"({"id": true})", NOT_INT},
        {R"({"id": false})", NOT_INT},
        {R"({"id": [7]})", NOT_INT},
        {R"({"id": {"id": 7}})", NOT_INT},
        {R"({})", MISSING_ID},
        {R"({"ID": 7})", MISSING_ID},
        {R"({"id ": 7})", MISSING_ID},
        {R"([7])", MISSING_ID},
        {R"(7)", MISSING_ID},
        {R"(null)", MISSING_ID},
        {R"("id")", MISSING_ID},
    };
    for (const auto& c : cases) {
        const auto got = take_int64_arg(call_with("copy_snippet", Json::parse(c.args)), "id");
        // The streamed message is only built when the assertion fails, which means got holds a
        // value, so *got is valid at that point.
        ASSERT_FALSE(got.has_value()) << c.args << " gave " << *got;
        EXPECT_EQ(got.error(), c.expected) << c.args;
    }
}

TEST(TakeInt64Arg, GoesByTheValuesKindNotItsMagnitude) {
    // Built directly, 7.0 is stored as a double and refused, while an unsigned 7 is accepted
    // because it is within signed range.
    EXPECT_FALSE(take_int64_arg(call_with("paste_snippet", Json{{"id", 7.0}}), "id"));
    EXPECT_EQ(take_int64_arg(call_with("paste_snippet", Json{{"id", std::uint64_t{7}}}), "id"), 7);
    EXPECT_EQ(take_int64_arg(call_with("paste_snippet", Json{{"id", std::int64_t{-7}}}), "id"), -7);
    EXPECT_EQ(take_int64_arg(call_with("paste_snippet", Json{{"id", "7"}}), "id").error(),
              "invalid args `id` for command `paste_snippet`: expected a signed 64-bit integer");
}

TEST(TakeStringArg, AcceptsStringsOnly) {
    const struct {
        const char* args;
        std::optional<std::string> expected;  // none: refused as not a string
    } cases[] = {
        {R"({"password": "hunter2"})", "hunter2"},
        {R"({"password": ""})", ""},
        {R"({"password": "\u00e9\u2713 \"q\""})", "\xC3\xA9\xE2\x9C\x93 \"q\""},
        {R"({"password": 7})", std::nullopt},
        {R"({"password": null})", std::nullopt},
        {R"({"password": true})", std::nullopt},
        {R"({"password": ["x"]})", std::nullopt},
        {R"({"password": {}})", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto got = take_string_arg(call_with("submit_vault_password", Json::parse(c.args)), "password");
        if (c.expected) {
            ASSERT_TRUE(got.has_value()) << c.args << ": " << got.error();
            EXPECT_EQ(*got, *c.expected) << c.args;
        } else {
            ASSERT_FALSE(got.has_value()) << c.args;
            EXPECT_EQ(got.error(), "invalid args `password` for command `submit_vault_password`: expected a string")
                << c.args;
        }
    }
}

TEST(TakeStringArg, MissingKeyOrArgumentsThatAreNoObject) {
    // "Password" differs only in case from the key and still counts as missing.
    for (const char* args : {R"({})", R"({"Password": "x"})", R"(["password"])", R"(null)"}) {
        const auto got = take_string_arg(call_with("submit_vault_password", Json::parse(args)), "password");
        ASSERT_FALSE(got.has_value()) << args;
        EXPECT_EQ(got.error(), "invalid args `password` for command `submit_vault_password`: missing key") << args;
    }
}

TEST(CommandNotFound, NamesTheCommandAsSent) {
    EXPECT_EQ(command_not_found("hide_Picker"), "command hide_Picker not found");
    // The name is not trimmed, so a trailing space leaves two spaces before "not found", as an
    // empty name does.
    EXPECT_EQ(command_not_found("hide_picker "), "command hide_picker  not found");
    EXPECT_EQ(command_not_found(""), "command  not found");
}

}  // namespace
}  // namespace quorvane
