// The page command protocol: names, argument refusals and replies, through the
// dispatcher on the simulated desktop's event loop.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "app_on_sim.h"
#include "args.h"
#include "picker.h"

namespace quorvane::test {
namespace {

class DispatchCommand : public AppOnSim {};

// Gets the refusal text from the argument parser itself, so the dispatcher's reply is compared
// with it rather than with a fixed string.
std::string id_refusal(const std::string& command, const Json& args) {
    return take_int64_arg(CommandCall{command, args, {}, {}}, "id").error();
}

std::string password_refusal(const Json& args) {
    return take_string_arg(CommandCall{"submit_vault_password", args, {}, {}}, "password").error();
}

// Both locks are held on the test thread, so a handler that checked arguments only after locking
// would block. Refusals arriving at all show the check comes first.
TEST_F(DispatchCommand, BadArgumentsAreRefusedBeforeAnyLockIsTaken) {
    start_loop();
    unlock();
    // Floats even when integral, a string, a missing key, one past each end of the int64 range,
    // null, an array and a key in the wrong case.
    const std::vector<std::string> bad_ids = {
        R"({"id":7.0})", R"({"id":7e0})", R"({"id":"7"})", R"({})", R"({"id":9223372036854775808})",
        R"({"id":-9223372036854775809})", R"({"id":null})", R"({"id":[7]})", R"({"ID":7})",
    };
    std::future<Result<Json>> good_id;
    {
        // Held on this thread: a handler that reached either lock would hang here.
        const auto key_held = state_->vault_key.lock();
        const auto list_held = state_->snippets.lock();
        // Both id commands use the same parser, so each bad id is tried on both.
        for (const std::string command : {"copy_snippet", "paste_snippet"}) {
            for (const auto& text : bad_ids) {
                const Json args = Json::parse(text);
                auto pending = invoke(command, args);
                const auto answer = reply(pending);
                ASSERT_FALSE(answer.has_value()) << command << " " << text;
                EXPECT_EQ(answer.error(), id_refusal(command, args)) << command << " " << text;
            }
        }
        // A password that is a number, missing or null.
        for (const std::string text : {R"({"password":5})", R"({})", R"({"password":null})"}) {
            const Json args = Json::parse(text);
            auto pending = invoke("submit_vault_password", args);
            const auto answer = reply(pending);
            ASSERT_FALSE(answer.has_value()) << text;
            EXPECT_EQ(answer.error(), password_refusal(args)) << text;
        }
        // A good id does wait for the locks, so the quick refusals above are not luck.
        good_id = invoke("copy_snippet", {{"id", -1}});
        // Still pending after 200 ms while the locks are held.
        EXPECT_EQ(good_id.wait_for(200ms), std::future_status::timeout);
    }
    // Leaving the block releases the locks and the waiting call completes. No snippet has id -1
    // here.
    EXPECT_EQ(reply(good_id).error(), "snippet not found");
    // None of the calls above reached the clipboard, notifications or key sending.
    EXPECT_TRUE(sim_.clipboard_attempts().empty());
    EXPECT_TRUE(sim_.notifications().empty());
    EXPECT_TRUE(sim_.key_batches().empty());
}

TEST_F(DispatchCommand, IdsAtTheEdgesOfTheRangeAreAccepted) {
    start_loop();
    unlock();
    // Both int64 extremes, a negative id and an unknown extra field all parse and reach the
    // lookup, which finds nothing.
    for (const std::string text : {R"({"id":9223372036854775807})", R"({"id":-1})", R"({"id":-9223372036854775808})",
                                   R"({"id":0,"extra":"ignored"})"}) {
        for (const std::string command : {"copy_snippet", "paste_snippet"}) {
            auto pending = invoke(command, Json::parse(text));
            EXPECT_EQ(reply(pending).error(), "snippet not found") << command << " " << text;
        }
    }
}

TEST_F(DispatchCommand, NamesAreComparedWholeAndCaseSensitively) {
    start_loop();
    show_picker(app_);
    ASSERT_TRUE(sim_.has_window("picker"));
    // Case changes, spaces on either side, a hyphen, a suffix, the empty name and a trailing
    // newline all miss.
    for (const std::string name : {"Hide_picker", "hide_picker ", " hide_picker", "HIDE_PICKER", "hide-picker",
                                   "hide_pickers", "", "Copy_snippet", "paste_snippet\n"}) {
        auto pending = invoke(name);
        const auto answer = reply(pending);
        ASSERT_FALSE(answer.has_value()) << '"' << name << '"';
        EXPECT_EQ(answer.error(), command_not_found(name));
    }
    // The unknown names had no effect: the picker is still open, nothing was closed and the
    // clipboard was untouched.
    EXPECT_TRUE(sim_.has_window("picker"));
    EXPECT_TRUE(sim_.records("close_window").empty());
    EXPECT_TRUE(sim_.clipboard_attempts().empty());

    // The exact name closes the picker and answers null.
    auto hidden = invoke("hide_picker");
    EXPECT_EQ(reply(hidden), Result<Json>(Json(nullptr)));
    EXPECT_FALSE(sim_.has_window("picker"));
}

TEST_F(DispatchCommand, CommandsWithoutArgumentsIgnoreWhatComesWithThem) {
    start_loop();
    cache({sealed_snippet(4, "four", "4")});
    // An empty object, an object with unrelated wrongly typed fields, an array and a null value
    // are all ignored.
    const Json argument_sets[] = {Json::object(), Json{{"id", "x"}, {"password", 5}}, Json::array({1, 2}), Json()};
    for (const auto& args : argument_sets) {
        const auto answer = [&](const char* name) {
            auto pending = invoke(name, args);
            return reply(pending);
        };
        EXPECT_EQ(answer("hide_picker"), Result<Json>(Json(nullptr))) << args.dump();
        EXPECT_EQ(answer("has_pending_auth"), Result<Json>(Json(false))) << args.dump();
        const auto items = answer("get_picker_snippets");
        ASSERT_TRUE(items.has_value()) << args.dump();
        ASSERT_EQ(items->size(), 1u);
        // The list is sent even though this test never unlocks the vault.
        EXPECT_EQ((*items)[0]["id"], 4);
        EXPECT_EQ(answer("trigger_browser_login"), Result<Json>(Json(nullptr))) << args.dump();
        EXPECT_EQ(answer("open_app_in_browser"), Result<Json>(Json(nullptr))) << args.dump();
    }
    // 4 argument sets times 2 browser commands gives 8 opened URLs.
    EXPECT_EQ(sim_.opened_urls().size(), 8u);
}

TEST_F(DispatchCommand, BrowserCommandsOpenTheServicePagesAndPassOnARefusal) {
    start_loop();
    for (int round = 0; round < 2; ++round) {
        // Both commands are in flight before either reply is awaited, and the URLs are still
        // recorded in call order.
        auto login = invoke("trigger_browser_login");
        auto web_app = invoke("open_app_in_browser");
        EXPECT_EQ(reply(login), Result<Json>(Json(nullptr)));
        EXPECT_EQ(reply(web_app), Result<Json>(Json(nullptr)));
    }
    const std::vector<std::string> opened = {
        "https://snippets.test/Quorvane/login?client=desktop", "https://snippets.test/Quorvane/app",
        "https://snippets.test/Quorvane/login?client=desktop", "https://snippets.test/Quorvane/app"};
    EXPECT_EQ(sim_.opened_urls(), opened);

    for (const char* name : {"trigger_browser_login", "open_app_in_browser"}) {
        // Each command returns the opener's failure text unchanged.
        sim_.fail_next("open_url", "Operation not supported");
        auto refused = invoke(name);
        EXPECT_EQ(reply(refused).error(), "Operation not supported") << name;
    }
}

TEST_F(DispatchCommand, HasPendingAuthFollowsThePendingSaltAlone) {
    start_loop();
    const struct {
        bool salt, token, key;
    } cases[] = {
        {false, false, false}, {false, true, false}, {false, true, true}, {false, false, true},
        {true, false, false},  {true, true, false},  {true, true, true},  {true, false, true},
    };
    // All eight combinations. Only the salt decides the answer.
    for (const auto& c : cases) {
        state_->pending_salt.replace(c.salt ? std::optional<std::string>("c2FsdA==") : std::nullopt);
        state_->device_token.replace(c.token ? std::optional<std::string>("token") : std::nullopt);
        state_->vault_key.replace(c.key ? std::optional<VaultKey>(test_key()) : std::nullopt);
        auto pending = invoke("has_pending_auth");
        EXPECT_EQ(reply(pending), Result<Json>(Json(c.salt))) << c.salt << c.token << c.key;
    }
    // An empty salt is still a pending sign-in.
    state_->pending_salt.replace(std::string());
    auto pending = invoke("has_pending_auth");
    EXPECT_EQ(reply(pending), Result<Json>(Json(true)));
}

TEST_F(DispatchCommand, GetPickerSnippetsSendsEveryCachedSnippetInOrder) {
    start_loop();
    auto empty = invoke("get_picker_snippets");
    EXPECT_EQ(reply(empty), Result<Json>(Json::array()));

    std::vector<CachedSnippet> list;
    for (int i = 0; i < 230; ++i) {
        CachedSnippet s;
        s.id = 1000 - i;  // not sorted by id: the cache's order is what counts
        s.title = "title " + std::to_string(i);
        // Placeholder cipher and IV: listing does not decrypt, so they need not be valid.
        s.cipher = {1, 2, 3};
        s.iv.assign(12, 0);
        // Only the first tag is sent; "later" checks that.
        if (i % 3 == 0) s.tags = {"tag " + std::to_string(i), "later"};
        if (i % 2 == 0) s.shortcut = "sc" + std::to_string(i);
        s.is_legacy = i % 5 == 0;
        list.push_back(std::move(s));
    }
    cache(list);
    auto pending = invoke("get_picker_snippets");
    const auto items = reply(pending);
    ASSERT_TRUE(items.has_value()) << items.error();
    ASSERT_TRUE(items->is_array());
    ASSERT_EQ(items->size(), 230u);
    for (int i = 0; i < 230; ++i) {
        const Json& item = (*items)[static_cast<std::size_t>(i)];
        // A snippet without a shortcut or tag is sent with an empty string, not a missing field.
        const Json expected = {
            {"id", 1000 - i},
            {"title", "title " + std::to_string(i)},
            {"shortcut", i % 2 == 0 ? "sc" + std::to_string(i) : ""},
            {"first_tag", i % 3 == 0 ? "tag " + std::to_string(i) : ""},
            {"is_legacy", i % 5 == 0},
        };
        EXPECT_EQ(item, expected) << i;
    }
}

}  // namespace
}  // namespace quorvane::test
