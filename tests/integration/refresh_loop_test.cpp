// The background refresh loop: one loop at a time, the sleep before each
// refresh, and its two ways to end.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "copy_snippet.h"
#include "refresh_loop.h"
#include "session.h"
#include "session_on_sim.h"

namespace quorvane::test {
namespace {

class RefreshLoop : public SessionOnSim {};

TEST_F(RefreshLoop, StartingTwiceRunsOneLoopThatSleepsBeforeEachRefresh) {
    add_snippet("A", "a");
    sign_in_state();
    app_.refresh_interval = 300ms;
    const auto started = std::chrono::steady_clock::now();
    start_refresh_loop(app_);
    start_refresh_loop(app_);
    EXPECT_TRUE(state_->refresh_loop_running.load());

    // Each refresh comes a whole interval after the previous one ended; a
    // second loop would have sent its first request beside the first one's.
    ASSERT_TRUE(wait_requests(3));
    EXPECT_GE(std::chrono::steady_clock::now() - started, 3 * app_.refresh_interval);
    EXPECT_EQ(state_->snippets.copy().size(), 1u);
}

TEST_F(RefreshLoop, ASignOutDuringTheSleepEndsItWithoutRefreshing) {
    add_snippet("A", "a");
    start_with_tray();
    sign_in_state();
    app_.refresh_interval = 300ms;
    start_refresh_loop(app_);
    click("sign_out");
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(service_.requests().empty());
    EXPECT_EQ(menus_set(), 1u);  // the sign-out's own

    // The flag is free again: the next start runs a new loop.
    sign_in_state();
    start_refresh_loop(app_);
    ASSERT_TRUE(wait_requests(1));
}

TEST_F(RefreshLoop, OtherErrorsRebuildTheMenuAndCarryOn) {
    const struct {
        const char* name;
        bool with_key;
        standin::PageFault fault;
    } cases[] = {
        {"not_authenticated", false, {}},
        {"api_error", true, {.status = 500}},
        {"undecodable body", true, {.body = std::string("<html>")}},
    };
    start_with_tray();
    app_.refresh_interval = 50ms;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        service_.clear_faults();
        service_.clear_requests();
        service_.set_page_fault(1, c.fault);
        state_->device_token.replace(std::string(TOKEN));
        state_->vault_key.replace(c.with_key ? std::optional<VaultKey>(account_key()) : std::nullopt);
        const auto before = menus_set();
        start_refresh_loop(app_);
        ASSERT_TRUE(wait_menus(before + 3));
        EXPECT_TRUE(state_->refresh_loop_running.load());
        if (c.with_key) EXPECT_GE(service_.requests().size(), 3u);
        else EXPECT_TRUE(service_.requests().empty());

        // Ended by the flag: the loop wakes, finds it clear and stops.
        state_->refresh_loop_running.store(false);
        std::this_thread::sleep_for(4 * app_.refresh_interval);
        const auto settled = menus_set();
        std::this_thread::sleep_for(4 * app_.refresh_interval);
        EXPECT_EQ(menus_set(), settled);
    }
}

TEST_F(RefreshLoop, AnExpiredTokenSignsOutKeepsTheListAndEndsTheLoop) {
    add_snippet("Greeting", "Hello");
    add_snippet("Address", "Somewhere");
    store_credentials();
    start_app();
    ASSERT_TRUE(wait_menus(1));
    ASSERT_TRUE(sim_.wait_until([&] { return state_->refresh_loop_running.load(); }));

    service_.set_page_fault(1, {.status = 401});
    ASSERT_TRUE(sim_.wait_until([&] { return sim_.window("setup").has_value(); }, 20s));
    ASSERT_TRUE(sim_.wait_until([&] { return !state_->refresh_loop_running.load(); }));
    ASSERT_TRUE(sim_.wait_idle());

    EXPECT_EQ(state_->snippets.copy().size(), 2u);
    EXPECT_FALSE(state_->device_token.copy());
    EXPECT_FALSE(state_->vault_key.copy());
    EXPECT_FALSE(credentials_stored(KEYRING_TOKEN_ACCOUNT));
    EXPECT_FALSE(credentials_stored(KEYRING_KEY_ACCOUNT));
    EXPECT_EQ(shown_ids(), SIGNED_OUT_IDS);

    // The picker still lists the old snippets, but copying says the vault is locked.
    auto listed = sim_.invoke("get_picker_snippets", Json::object(), "picker");
    ASSERT_EQ(listed.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(listed.get().value().size(), 2u);
    auto copied = sim_.invoke("copy_snippet", {{"id", state_->snippets.copy()[0].id}}, "picker");
    ASSERT_EQ(copied.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(copied.get().error(), "not unlocked");

    // The loop has ended: no more requests.
    const auto requests = service_.requests().size();
    std::this_thread::sleep_for(4 * app_.refresh_interval);
    EXPECT_EQ(service_.requests().size(), requests);

    // A later unlock starts a new loop.
    service_.clear_faults();
    sign_in_state();
    start_refresh_loop(app_);
    ASSERT_TRUE(wait_requests(requests + 1));
}

}  // namespace
}  // namespace quorvane::test
