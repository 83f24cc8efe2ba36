// The vault unlock command, called as the setup page calls it, against the
// stand-in service over real HTTPS on loopback.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app_on_sim.h"
#include "auth_callback.h"
#include "base64.h"
#include "credentials.h"
#include "setup_window.h"
#include "stand_in_service.h"
#include "vault.h"

namespace quorvane::test {
namespace {

using standin::StandInService;

const std::string TOKEN = "unlock-device-token-7f3a";
// Padded standard Base64, the form the unlock accepts; the expected key derives from it and the
// password.
const std::string SALT = "c2FsdHNhbHRzYWx0c2FsdA==";
// The password the account is added with; account_key() with no argument derives from it.
const std::string PASSWORD = "correct horse battery";
// The service name under which the unlock writes device_token and derived_key_b64 to the
// credential store.
const std::string KEYRING_SERVICE = "quorvane-desktop";
// The first snippet's text, searched for in every output by the last test.
const std::string FIRST_TEXT = "first secret text";

// A 16-byte nonce: well-formed, but no key opens it.
constexpr const char* UNOPENABLE_ITEM =
    R"({"id":7,"title":"long iv","contentCipher":"AAAAAAAAAAAAAAAAAAAAAA==",)"
    R"("contentIv":"AAAAAAAAAAAAAAAAAAAAAA==","tags":[]})";

// Derives the key the unlock itself must arrive at, so state and stored credentials can be
// compared with it.
VaultKey account_key(const std::string& password = PASSWORD) { return derive_vault_key(password, SALT).value(); }

// Members go in reverse order: the service first, letting go of any request a
// test left waiting; then the run time, whose join ends every task before the
// App they were handed goes. The state is made once the service's certificate
// authority exists.
class SubmitVaultPassword : public ::testing::Test {
protected:
    // The account must exist before any request reaches the service, and the loop must run before
    // the state is primed and the window opened.
    void SetUp() override {
        service_.add_account(TOKEN, SALT, PASSWORD);
        // The extra CA lets the client accept the service's loopback certificate; the 10 s timeout
        // bounds each call.
        state_ = new_app_state({.timeout = 10s, .extra_ca_pem = service_.ca_pem()});
        app_.emplace(App{sim_, runtime_, *state_, service_.base_url()});
        // An hour between refreshes keeps a started loop from sending more during a test; the
        // first test counts exactly one request.
        app_->refresh_interval = 1h;

        const auto menu = sim_.make_menu({MenuEntry::item("quit", "Quit")});
        ASSERT_TRUE(menu.has_value());
        // 32 by 32 pixels at 4 bytes each: 4096 zero bytes.
        const RgbaImage image{32, 32, std::vector<std::uint8_t>(32 * 32 * 4)};
        ASSERT_TRUE(sim_.create_tray_icon("main", image, *menu).has_value());
        // Page commands, deep links and run events all reach the App as the real shell would route
        // them.
        sim_.set_command_handler([this](CommandCall& call) { return dispatch_command(*app_, call); });
        sim_.on_deep_link([this](std::vector<std::string> urls) { handle_deep_link(*app_, std::move(urls)); });
        sim_.start_loop_thread([this](RunEvent& event) { handle_run_event(*app_, event); });
        ASSERT_TRUE(sim_.wait_until([this] { return sim_.loop_state() == SimLoop::State::Running; }));

        // Leaves what a sign-in would leave: a token and a salt waiting for the password, with the
        // setup window open.
        state_->device_token.replace(TOKEN);
        state_->pending_salt.replace(SALT);
        ASSERT_TRUE(open_setup_window(*app_).has_value());
    }
    // Stopping and joining the loop first means no handler captured with this runs after the App
    // is gone.
    void TearDown() override {
        sim_.stop();
        sim_.join_loop_thread();
    }

    // Invoked as from the window labelled setup; the future lets two calls be in flight at once
    // (see the concurrency test).
    std::future<Result<Json>> send(const std::string& password) {
        return sim_.invoke("submit_vault_password", {{"password", password}}, "setup");
    }
    static Result<Json> reply(std::future<Result<Json>>& pending) {
        // A hang becomes a failed result after 60 s instead of blocking the test run.
        if (pending.wait_for(60s) != std::future_status::ready) return fail("<no reply>");
        return pending.get();
    }
    Result<Json> submit(const std::string& password) {
        auto pending = send(password);
        return reply(pending);
    }
    // The first snippet carries the title the tray menu test looks for and FIRST_TEXT for the leak
    // check.
    void add_snippets() {
        service_.add_snippet(TOKEN, {"first", FIRST_TEXT, {"work"}, std::nullopt});
        service_.add_snippet(TOKEN, {"second", "second text", {}, std::string("sc")});
    }
    std::size_t count(std::string_view op) { return sim_.records(op).size(); }

    // What the failure table says stays as it was when the unlock did not succeed.
    void expect_still_pending(const std::string& why) {
        EXPECT_EQ(state_->device_token.copy(), std::optional(TOKEN)) << why;
        EXPECT_EQ(state_->pending_salt.copy(), std::optional(SALT)) << why;
        EXPECT_EQ(count("write_credential"), 0u) << why;
        EXPECT_EQ(count("delete_credential"), 0u) << why;
        EXPECT_FALSE(state_->refresh_loop_running.load()) << why;
        EXPECT_TRUE(sim_.has_window("setup")) << why;
        EXPECT_TRUE(sim_.tray_menus_set("main").empty()) << why;
    }

    SimShell sim_;
    std::unique_ptr<AppState> state_;
    // Optional so the App can be built in SetUp, after the state it is given exists.
    std::optional<App> app_;
    Runtime runtime_;
    StandInService service_;
};

TEST_F(SubmitVaultPassword, UnlocksSavesTheSessionAndEndsTheWaiting) {
    add_snippets();
    // Success is a null JSON reply.
    EXPECT_EQ(submit(PASSWORD), Result<Json>(Json(nullptr)));

    EXPECT_EQ(state_->vault_key.copy(), std::optional(account_key()));
    EXPECT_EQ(state_->device_token.copy(), std::optional(TOKEN));
    // The token stays and the salt is cleared: nothing is left pending.
    EXPECT_EQ(state_->pending_salt.copy(), std::nullopt);
    EXPECT_EQ(sim_.credential(KEYRING_SERVICE, "device_token"), std::optional(TOKEN));
    // The key is stored as Base64 of the derived bytes.
    EXPECT_EQ(sim_.credential(KEYRING_SERVICE, "derived_key_b64"), std::optional(base64_encode(account_key())));
    const auto list = state_->snippets.copy();
    ASSERT_EQ(list.size(), 2u);
    // Opened with the derived key, so not marked legacy.
    EXPECT_FALSE(list[0].is_legacy);
    EXPECT_EQ(list[0].title, "first");

    EXPECT_TRUE(state_->refresh_loop_running.load());
    EXPECT_FALSE(sim_.has_window("setup"));
    const auto menus = sim_.tray_menus_set("main");
    ASSERT_FALSE(menus.empty());
    const auto& entries = menus.back().entries;
    EXPECT_TRUE(std::ranges::any_of(entries, [](const MenuEntry& e) { return e.label.find("first") != std::string::npos; }));
    // Only the fetch made by the unlock reached the service.
    EXPECT_EQ(service_.requests().size(), 1u);
    EXPECT_EQ(service_.requests()[0].header("authorization"), "Bearer " + TOKEN);
}

// With no snippet to test the key against, the derived key is accepted as is.
TEST_F(SubmitVaultPassword, AnAccountWithoutSnippetsTakesAnyPasswordEvenAnEmptyOne) {
    // The window is already gone; the unlock must still succeed.
    ASSERT_TRUE(sim_.close_window("setup").has_value());  // closed already: nothing to close
    EXPECT_EQ(submit(""), Result<Json>(Json(nullptr)));
    EXPECT_EQ(state_->vault_key.copy(), std::optional(account_key("")));
    EXPECT_EQ(sim_.credential(KEYRING_SERVICE, "derived_key_b64"), std::optional(base64_encode(account_key(""))));
    EXPECT_TRUE(state_->refresh_loop_running.load());
    EXPECT_TRUE(state_->snippets.copy().empty());
    EXPECT_EQ(count("close_window"), 1u);
}

TEST_F(SubmitVaultPassword, AWrongPasswordEmptiesTheKeyAndCanBeRetriedAtOnce) {
    add_snippets();
    // Every fetched snippet fails to open, so the key is refused and cleared, while the list stays
    // cached with all entries marked legacy.
    EXPECT_EQ(submit("wrong password"), Result<Json>(fail("Incorrect password. Try again.")));
    EXPECT_EQ(state_->vault_key.copy(), std::nullopt);
    const auto fetched = state_->snippets.copy();
    ASSERT_EQ(fetched.size(), 2u);
    EXPECT_TRUE(std::ranges::all_of(fetched, &CachedSnippet::is_legacy));
    expect_still_pending("wrong password");

    // The password as typed: surrounding spaces are not trimmed.
    EXPECT_EQ(submit(" " + PASSWORD), Result<Json>(fail("Incorrect password. Try again.")));
    // No lockout: the right password right after wrong ones unlocks.
    EXPECT_EQ(submit(PASSWORD), Result<Json>(Json(nullptr)));
    EXPECT_EQ(state_->vault_key.copy(), std::optional(account_key()));
    EXPECT_FALSE(state_->snippets.copy()[0].is_legacy);
}

TEST_F(SubmitVaultPassword, OneSnippetThatOpensIsEnough) {
    // The unopenable item comes first, so the list order also shows which entry is which.
    service_.add_raw_item(TOKEN, UNOPENABLE_ITEM);
    service_.add_snippet(TOKEN, {"opens", "text", {}, std::nullopt});
    EXPECT_EQ(submit(PASSWORD), Result<Json>(Json(nullptr)));
    EXPECT_EQ(state_->vault_key.copy(), std::optional(account_key()));
    const auto list = state_->snippets.copy();
    ASSERT_EQ(list.size(), 2u);
    // The item no key opens is kept, marked legacy, rather than rejecting the password.
    EXPECT_TRUE(list[0].is_legacy);
    EXPECT_FALSE(list[1].is_legacy);
}

TEST_F(SubmitVaultPassword, AnExpiredTokenIsReturnedAndSignsNobodyOut) {
    // A stored token from another run must survive a rejected one.
    sim_.set_credential(KEYRING_SERVICE, "device_token", "from an earlier run");
    state_->device_token.replace(std::string("revoked-token"));
    // The service's refusal text is returned unchanged.
    EXPECT_EQ(submit(PASSWORD), Result<Json>(fail("token_expired")));
    // The derived key stays set; no credential is deleted, the window stays.
    EXPECT_EQ(state_->vault_key.copy(), std::optional(account_key()));
    EXPECT_EQ(state_->device_token.copy(), std::optional<std::string>("revoked-token"));
    EXPECT_EQ(state_->pending_salt.copy(), std::optional(SALT));
    EXPECT_EQ(sim_.credential(KEYRING_SERVICE, "device_token"), std::optional<std::string>("from an earlier run"));
    EXPECT_EQ(count("delete_credential"), 0u);
    EXPECT_EQ(count("write_credential"), 0u);
    EXPECT_FALSE(state_->refresh_loop_running.load());
    EXPECT_TRUE(sim_.has_window("setup"));
    // The setup window counted at SetUp is still the only one ever created.
    EXPECT_EQ(sim_.created_windows().size(), 1u);
    EXPECT_TRUE(sim_.tray_menus_set("main").empty());
}

TEST_F(SubmitVaultPassword, FailuresBeforeTheRefreshChangeNothing) {
    const struct {
        const char* name;
        std::optional<std::string> token, salt;
        std::string error_prefix;
    } cases[] = {
        {"nothing pending", std::nullopt, std::nullopt, "no device token in state"},
        {"no salt", TOKEN, std::nullopt, "no pending salt in state"},
        {"salt not Base64", TOKEN, std::string("not base64!"), "invalid salt base64: "},
        {"salt without padding", TOKEN, std::string("c2FsdA"), "invalid salt base64: "},
    };
    // Each case replaces both values, so a failure in one cannot carry into the next.
    for (const auto& c : cases) {
        state_->device_token.replace(c.token);
        state_->pending_salt.replace(c.salt);
        const auto result = submit(PASSWORD);
        ASSERT_FALSE(result.has_value()) << c.name;
        EXPECT_TRUE(result.error().starts_with(c.error_prefix)) << c.name << ": " << result.error();
        // Prefixes ending in a space are followed by the decoder's message; the others must be the
        // whole error, e.g. exactly "no pending salt in state".
        if (!c.error_prefix.ends_with(' ')) {
            EXPECT_EQ(result.error(), c.error_prefix) << c.name;
        }
        EXPECT_EQ(state_->vault_key.copy(), std::nullopt) << c.name;
        EXPECT_EQ(state_->device_token.copy(), c.token) << c.name;
        EXPECT_EQ(state_->pending_salt.copy(), c.salt) << c.name;
    }
    // Every case failed before any HTTPS request was made.
    EXPECT_TRUE(service_.requests().empty());
    EXPECT_EQ(count("write_credential"), 0u);
    EXPECT_TRUE(sim_.has_window("setup"));
}

TEST_F(SubmitVaultPassword, ACredentialStoreFailureIsReturnedWithTheKeyStillSet) {
    add_snippets();
    // Only the next write fails; later writes succeed.
    sim_.fail_next("write_credential", "The stub received bad data.");
    EXPECT_EQ(submit(PASSWORD), Result<Json>(fail("The stub received bad data.")));
    EXPECT_EQ(state_->vault_key.copy(), std::optional(account_key()));
    EXPECT_EQ(state_->pending_salt.copy(), std::optional(SALT));
    EXPECT_EQ(state_->snippets.copy().size(), 2u);
    // No device token is in the store after the failed write.
    EXPECT_EQ(sim_.credential(KEYRING_SERVICE, "device_token"), std::nullopt);
    EXPECT_FALSE(state_->refresh_loop_running.load());
    EXPECT_TRUE(sim_.has_window("setup"));

    // A later attempt runs every step again.
    EXPECT_EQ(submit(PASSWORD), Result<Json>(Json(nullptr)));
    EXPECT_EQ(sim_.credential(KEYRING_SERVICE, "derived_key_b64"), std::optional(base64_encode(account_key())));
}

// Both copy the token and the salt before either empties it, so both
// succeed; the second start of the loop finds it running. One loop sleeps a
// whole interval between two requests, so over a stretch of time it sends at
// most one request per interval, plus one; a second loop would send about as
// many again.
TEST_F(SubmitVaultPassword, TwoUnlocksAtOnceBothSucceedAndStartOneLoop) {
    add_snippets();
    const auto interval = 200ms;
    // A short interval lets the loop fire several times within the ten-interval wait below.
    app_->refresh_interval = interval;
    auto first = send(PASSWORD);
    // Both are sent before either reply is awaited, so the two unlocks overlap.
    auto second = send(PASSWORD);
    EXPECT_EQ(reply(first), Result<Json>(Json(nullptr)));
    EXPECT_EQ(reply(second), Result<Json>(Json(nullptr)));
    EXPECT_TRUE(state_->refresh_loop_running.load());

    const auto from = std::chrono::steady_clock::now();
    // Cleared after both replies, so only the loop's requests are counted.
    service_.clear_requests();
    std::this_thread::sleep_for(10 * interval);
    const auto requests = service_.requests().size();
    const auto elapsed = std::chrono::steady_clock::now() - from;

    EXPECT_GE(requests, 1u);
    // For example, an elapsed time of about 2000 ms at 200 ms gives at most 11 requests; a second
    // loop would push the count toward 20.
    EXPECT_LE(requests, static_cast<std::size_t>(elapsed / interval) + 1);
    state_->refresh_loop_running.store(false);
}

// Every secret the sign-in and the unlock handle, in every road taken here,
// stays out of standard error, the pages' replies and events, and notifications.
TEST_F(SubmitVaultPassword, NoSecretReachesStandardErrorAPageOrANotification) {
    add_snippets();
    // Starting empty, so the deep link supplies the token and salt.
    state_->device_token.replace(std::nullopt);
    state_->pending_salt.replace(std::nullopt);
    std::vector<Result<Json>> replies;

    testing::internal::CaptureStderr();
    ASSERT_TRUE(sim_.deliver_deep_link({"quorvane://auth?token=" + TOKEN + "&salt=" + SALT + "&email=a%40b.c"}));
    // The deep link is handled once an event has been emitted to a page.
    ASSERT_TRUE(sim_.wait_until([this] { return !sim_.emitted().empty(); }));
    replies.push_back(submit("wrong password"));
    sim_.fail_next("write_credential", "store locked");
    // The store failure, then a success, then two clears, then an expired token: every path the
    // other tests take.
    replies.push_back(submit(PASSWORD));
    replies.push_back(submit(PASSWORD));
    clear_credentials(sim_);
    clear_credentials(sim_);  // nothing left: both failure lines
    // Pending again with a revoked token, to drive the token_expired path.
    state_->vault_key.replace(std::nullopt);
    state_->pending_salt.replace(SALT);
    state_->device_token.replace(std::string("revoked-token"));
    replies.push_back(submit(PASSWORD));
    const std::string diagnostics = testing::internal::GetCapturedStderr();

    ASSERT_EQ(replies.size(), 4u);
    EXPECT_EQ(replies[0], Result<Json>(fail("Incorrect password. Try again.")));
    EXPECT_EQ(replies[1], Result<Json>(fail("store locked")));
    EXPECT_EQ(replies[2], Result<Json>(Json(nullptr)));
    EXPECT_EQ(replies[3], Result<Json>(fail("token_expired")));
    // The capture works: it holds the keyring lines of the second clear.
    EXPECT_NE(diagnostics.find("keyring: failed to delete device_token: "), std::string::npos) << diagnostics;

    std::string seen = diagnostics;
    // A success contributes its JSON and a failure its error text.
    for (const auto& r : replies) seen += "\n" + (r ? r->dump() : r.error());
    for (const auto& e : sim_.emitted()) seen += "\n" + e.event + " " + e.payload.dump();
    for (const auto& n : sim_.notifications()) seen += "\n" + n.title + " " + n.body;
    for (const auto& w : sim_.created_windows()) seen += "\n" + w.title + " " + w.page;
    const std::string key_b64 = base64_encode(account_key());
    for (const std::string& secret : {TOKEN, SALT, PASSWORD, std::string("wrong password"), key_b64,
                                      key_b64.substr(0, 16), FIRST_TEXT}) {
        EXPECT_EQ(seen.find(secret), std::string::npos) << "found: " << secret;
    }
}

}  // namespace
}  // namespace quorvane::test
