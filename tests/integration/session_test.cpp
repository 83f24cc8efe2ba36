// Session restore at start, the tray's Refresh, and the sign-out paths, on the
// simulated desktop against the stand-in service over HTTPS.
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "cache.h"
#include "session.h"
#include "session_on_sim.h"

namespace quorvane::test {
namespace {

// The service never returns this id. Finding the record later proves the cached list was left
// alone, and its absence proves the list was cleared.
CachedSnippet sentinel() {
    CachedSnippet record;
    record.id = 999'999;
    record.title = "cached before";
    return record;
}

// Returns the index of the first op at or after from, or ops.size() when there is none. A result
// equal to ops.size() therefore means the op is absent. from must not exceed ops.size().
std::size_t position(const std::vector<std::string>& ops, std::string_view op, std::size_t from = 0) {
    return static_cast<std::size_t>(std::find(ops.begin() + from, ops.end(), op) - ops.begin());
}

class Session : public SessionOnSim {};

TEST_F(Session, RestoreWithNothingStoredOpensTheSetupWindowAndKeepsTheFirstMenu) {
    // The snippet is on the service, but with nothing stored it is never asked for, so no request
    // is made.
    add_snippet("never fetched", "x");
    start_app();
    ASSERT_TRUE(sim_.wait_until([&] { return sim_.window("setup").has_value(); }));
    ASSERT_TRUE(sim_.wait_idle());

    // The menu made by the hook is still shown and set_tray_menu was never called.
    EXPECT_EQ(sim_.tray_icon(TRAY_ICON_ID)->menu, Menu{first_tray_menu()});
    EXPECT_EQ(menus_set(), 0u);
    EXPECT_EQ(count("create_window"), 1u);
    EXPECT_TRUE(service_.requests().empty());
    EXPECT_FALSE(state_->device_token.copy());
    EXPECT_FALSE(state_->vault_key.copy());
    EXPECT_FALSE(state_->refresh_loop_running.load());
}

TEST_F(Session, RestoreWithAGoodSessionListsTheSnippetsAndStartsTheLoop) {
    const auto first = add_snippet("Greeting", "Hello", ";hi");
    const auto second = add_snippet("Address", "Somewhere 1");
    store_credentials();
    start_app();
    // The first rebuilt menu lists the snippets in the order they were added, followed by the
    // signed-in actions.
    ASSERT_TRUE(wait_menus(1));

    std::vector<std::string> expected = {snippet_item_id(first), snippet_item_id(second)};
    expected.insert(expected.end(), SIGNED_IN_ACTIONS.begin(), SIGNED_IN_ACTIONS.end());
    EXPECT_EQ(entry_ids(sim_.tray_menus_set(TRAY_ICON_ID)[0]), expected);
    EXPECT_EQ(state_->device_token.copy(), std::optional<std::string>(TOKEN));
    EXPECT_EQ(state_->vault_key.copy(), std::optional<VaultKey>(account_key()));
    EXPECT_EQ(state_->snippets.copy().size(), 2u);
    // The loop flag is set only after the first menu, so the test waits for it.
    EXPECT_TRUE(sim_.wait_until([&] { return state_->refresh_loop_running.load(); }));  // started after the menu
    EXPECT_FALSE(sim_.window("setup").has_value());

    // The loop refreshes again and rebuilds the menu after each refresh.
    ASSERT_TRUE(wait_requests(3));
    ASSERT_TRUE(wait_menus(3));
    EXPECT_EQ(count("create_window"), 0u);
}

TEST_F(Session, RestoreWithAnExpiredTokenSignsOutWithoutTouchingTheSaltListOrLoopFlag) {
    // The service rejects this token, so the first refresh ends the session.
    store_credentials("revoked-token");
    state_->pending_salt.replace(std::string("pending"));
    state_->snippets.replace({sentinel()});
    start_app();
    ASSERT_TRUE(sim_.wait_until([&] { return sim_.window("setup").has_value(); }));
    ASSERT_TRUE(sim_.wait_idle());

    EXPECT_FALSE(credentials_stored(KEYRING_TOKEN_ACCOUNT));
    EXPECT_FALSE(credentials_stored(KEYRING_KEY_ACCOUNT));
    EXPECT_FALSE(state_->device_token.copy());
    EXPECT_FALSE(state_->vault_key.copy());
    // The restore's sign-out keeps the pending salt and the cached list: the sentinel is still
    // there. The tray Refresh path below clears both.
    EXPECT_EQ(state_->pending_salt.copy(), std::optional<std::string>("pending"));
    EXPECT_EQ(state_->snippets.copy(), std::vector<CachedSnippet>{sentinel()});
    EXPECT_FALSE(state_->refresh_loop_running.load());
    // Exactly one menu is set, the signed-out one, and it is the only rebuild.
    ASSERT_EQ(menus_set(), 1u);
    EXPECT_EQ(shown_ids(), SIGNED_OUT_IDS);

    // Credentials, then the menu, then the window, which is opened without a look-up.
    const auto ops = sim_.ops();
    const auto deleted = position(ops, "delete_credential");
    EXPECT_LT(deleted, position(ops, "set_tray_menu"));
    EXPECT_LT(position(ops, "set_tray_menu"), position(ops, "create_window"));
    // The search for has_window starts at the deletion and finds nothing, so the window is created
    // without checking for an existing one.
    EXPECT_EQ(position(ops, "has_window", deleted), ops.size());

    // No loop was started.
    std::this_thread::sleep_for(3 * app_.refresh_interval);
    EXPECT_EQ(service_.requests().size(), 1u);
}

TEST_F(Session, RestoreThatCannotReachTheServiceStaysSignedInWithoutALoop) {
    // A service started and destroyed in this block leaves a port that nothing serves, so
    // connections to it are expected to fail.
    int closed_port = 0;
    {
        standin::StandInService gone;
        closed_port = gone.port();
    }
    const struct {
        const char* name;
        std::string base_url;
        standin::PageFault fault;
    } cases[] = {
        {"unreachable", "https://localhost:" + std::to_string(closed_port) + "/Quorvane", {}},
        {"service error", service_.base_url(), {.status = 500}},
    };
    // Each case builds its own desktop, state, runtime and App. The shared service_ is reused, so
    // each case adds one more snippet to it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimShell desktop;
        auto state = new_app_state({.timeout = 5s, .extra_ca_pem = service_.ca_pem()});
        Runtime runtime;
        App app{desktop, runtime, *state, c.base_url};
        const TasksEndHere tasks_end_here(runtime);  // before this case's App, state and desktop go
        app.refresh_interval = 100ms;
        // Faults left over from the previous case are cleared before this case's fault is set.
        service_.clear_faults();
        service_.set_page_fault(1, c.fault);
        add_snippet("Later", "filled by the tray");
        desktop.set_credential(KEYRING_SERVICE, KEYRING_TOKEN_ACCOUNT, TOKEN);
        desktop.set_credential(KEYRING_SERVICE, KEYRING_KEY_ACCOUNT, base64_encode(account_key()));
        desktop.start_loop_thread([&app](RunEvent& event) { handle_run_event(app, event); });
        ASSERT_TRUE(desktop.wait_until([&] { return desktop.loop_state() == SimLoop::State::Running; }));
        ASSERT_TRUE(run_on_event_loop_and_wait(desktop, [&] { return setup_app(app); }).has_value());
        ASSERT_TRUE(desktop.wait_until([&] { return desktop.tray_menus_set(TRAY_ICON_ID).size() == 1; }, 20s));

        // A signed-in menu with no snippets is just the action list, so it begins with a
        // separator.
        std::vector<std::string> empty_list = SIGNED_IN_ACTIONS;
        EXPECT_EQ(entry_ids(desktop.tray_menus_set(TRAY_ICON_ID)[0]), empty_list);
        EXPECT_EQ(state->device_token.copy(), std::optional<std::string>(TOKEN));
        EXPECT_FALSE(desktop.window("setup").has_value());
        // Four intervals of 100 ms pass with neither a loop nor a second menu.
        std::this_thread::sleep_for(4 * app.refresh_interval);
        EXPECT_FALSE(state->refresh_loop_running.load());
        EXPECT_EQ(desktop.tray_menus_set(TRAY_ICON_ID).size(), 1u);

        // A later tray Refresh that gets through fills the list but starts no loop.
        service_.clear_faults();
        // Points the unreachable case at the live service; for the 500 case the URL stays the
        // same.
        app.service_base_url = service_.base_url();
        ASSERT_TRUE(desktop.click_menu("refresh"));
        ASSERT_TRUE(desktop.wait_until([&] { return desktop.tray_menus_set(TRAY_ICON_ID).size() == 2; }, 20s));
        EXPECT_FALSE(state->snippets.copy().empty());
        // A snippet entry now comes first instead of the separator.
        EXPECT_NE(entry_ids(desktop.tray_icon(TRAY_ICON_ID)->menu)[0], "-");
        EXPECT_FALSE(state->refresh_loop_running.load());
        desktop.stop();
        desktop.join_loop_thread();
    }
}

TEST_F(Session, TrayRefreshWithAnExpiredTokenRunsEverySignOutStep) {
    // Runs with and without an open setup window, since the sign-out's last step depends on
    // whether one exists.
    for (const bool setup_open : {false, true}) {
        SCOPED_TRACE(setup_open ? "setup window open" : "no setup window");
        SimShell desktop;
        auto state = new_app_state({.timeout = 5s, .extra_ca_pem = service_.ca_pem()});
        Runtime runtime;
        App app{desktop, runtime, *state, service_.base_url()};
        const TasksEndHere tasks_end_here(runtime);
        desktop.start_loop_thread([&app](RunEvent& event) { handle_run_event(app, event); });
        ASSERT_TRUE(desktop.wait_until([&] { return desktop.loop_state() == SimLoop::State::Running; }));
        // Only the tray icon is made, without the hook, so no restore runs and only the click
        // below reaches the service.
        ASSERT_TRUE(desktop.create_tray_icon(TRAY_ICON_ID, {}, Menu{first_tray_menu()}).has_value());
        if (setup_open) {
            WindowSettings setup;
            setup.label = "setup";
            setup.page = "index.html";
            ASSERT_TRUE(desktop.create_window(setup).has_value());
        }
        desktop.set_credential(KEYRING_SERVICE, KEYRING_TOKEN_ACCOUNT, "revoked-token");
        desktop.set_credential(KEYRING_SERVICE, KEYRING_KEY_ACCOUNT, base64_encode(account_key()));
        state->device_token.replace(std::string("revoked-token"));
        state->vault_key.replace(account_key());
        state->pending_salt.replace(std::string("pending"));
        state->snippets.replace({sentinel()});
        // The state looks signed in, with a running loop and a pending salt, so the test can show
        // that every step clears its part.
        state->refresh_loop_running.store(true);

        ASSERT_TRUE(desktop.click_menu("refresh"));
        ASSERT_TRUE(desktop.wait_until([&] { return desktop.tray_menus_set(TRAY_ICON_ID).size() == 1; }, 20s));
        // The sign-out's last step: the look-up, then a window only when there was none.
        ASSERT_TRUE(desktop.wait_until([&] { return desktop.records("has_window").size() == 1; }));
        if (!setup_open) {
            ASSERT_TRUE(desktop.wait_until([&] { return desktop.window("setup").has_value(); }));
        }
        ASSERT_TRUE(desktop.wait_idle());

        EXPECT_FALSE(desktop.credential(KEYRING_SERVICE, KEYRING_TOKEN_ACCOUNT));
        EXPECT_FALSE(desktop.credential(KEYRING_SERVICE, KEYRING_KEY_ACCOUNT));
        EXPECT_FALSE(state->device_token.copy());
        EXPECT_FALSE(state->vault_key.copy());
        EXPECT_FALSE(state->pending_salt.copy());
        // Unlike the restore's sign-out, this path clears the pending salt and the cached list and
        // resets the loop flag.
        EXPECT_TRUE(state->snippets.copy().empty());
        EXPECT_FALSE(state->refresh_loop_running.load());
        EXPECT_EQ(entry_ids(desktop.tray_icon(TRAY_ICON_ID)->menu), SIGNED_OUT_IDS);
        EXPECT_TRUE(desktop.window("setup").has_value());
        // An open setup window is left as it is: no second one, no focus.
        EXPECT_EQ(desktop.records("create_window").size(), 1u);
        EXPECT_TRUE(desktop.records("focus_window").empty());
        desktop.stop();
        desktop.join_loop_thread();
    }
}

TEST_F(Session, SignOutWithNothingStoredStillRunsEveryStepInOrder) {
    start_with_tray();
    // The state is signed in but the keyring is empty, so both deletions fail. The failures are
    // reported on stderr and the remaining steps still run.
    sign_in_state();
    state_->pending_salt.replace(std::string("pending"));
    state_->snippets.replace({sentinel()});
    state_->refresh_loop_running.store(true);

    // Captures stderr so the two keyring failure lines can be checked word for word.
    testing::internal::CaptureStderr();
    click("sign_out");
    const std::string diagnostics = testing::internal::GetCapturedStderr();
    EXPECT_EQ(diagnostics, "keyring: failed to delete device_token: " + std::string(CREDENTIAL_NOT_FOUND) +
                               "\nkeyring: failed to delete derived_key: " + std::string(CREDENTIAL_NOT_FOUND) +
                               "\n");

    EXPECT_FALSE(state_->device_token.copy());
    EXPECT_FALSE(state_->vault_key.copy());
    EXPECT_FALSE(state_->pending_salt.copy());
    EXPECT_TRUE(state_->snippets.copy().empty());
    EXPECT_FALSE(state_->refresh_loop_running.load());
    EXPECT_EQ(shown_ids(), SIGNED_OUT_IDS);
    EXPECT_TRUE(sim_.window("setup").has_value());

    const auto ops = sim_.ops();
    const auto deleted = position(ops, "delete_credential");
    // Each search starts from the previous op, which proves this order: delete, rebuild the menu,
    // look for a window, create one.
    const auto rebuilt = position(ops, "set_tray_menu", deleted);
    const auto looked_up = position(ops, "has_window", rebuilt);
    EXPECT_LT(rebuilt, looked_up);
    EXPECT_LT(looked_up, position(ops, "create_window", looked_up));
    EXPECT_LT(position(ops, "create_window", looked_up), ops.size());
    // Every menu rebuild happened on the event-loop thread.
    for (const auto& record : sim_.records("set_tray_menu")) EXPECT_TRUE(record.on_loop);
}

// A refresh still under way when the session ends must not bring the old
// list back to a signed-out program.
TEST_F(Session, ARefreshThatEndsAfterASignOutDropsItsList) {
    add_snippet("Secret", "s");
    start_with_tray();
    sign_in_state();
    // The first page is delayed by 1.5 s, long enough for Sign out to land while the refresh is
    // still waiting.
    service_.set_page_fault(1, {.head_delay = 1500ms});

    // Through the tray: Refresh, then Sign out while the service is slow.
    click("refresh");
    ASSERT_TRUE(wait_requests(1));
    click("sign_out");
    // Right after Sign out only the sign-out's menu has been set; the refresh has not finished
    // yet.
    ASSERT_EQ(menus_set(), 1u);
    // The refresh then ends and rebuilds again, but from the emptied state, so the menu stays
    // signed out.
    ASSERT_TRUE(wait_menus(2));  // the refresh's own rebuild, after it ended
    ASSERT_TRUE(sim_.wait_idle());
    EXPECT_TRUE(state_->snippets.copy().empty());
    EXPECT_EQ(shown_ids(), SIGNED_OUT_IDS);

    // Directly: the refresh says why its list was dropped.
    service_.clear_requests();
    sign_in_state();
    // The refresh runs on its own thread so the session can be ended while it waits on the slow
    // page.
    auto pending = std::async(std::launch::async, [&] { return refresh_snippets(*state_, app_.service_base_url); });
    ASSERT_TRUE(wait_requests(1));
    // Keep leaves the cached list alone, so an empty list afterwards shows that the refresh did
    // not install its result.
    end_session(app_, SnippetList::Keep);
    EXPECT_EQ(pending.get(), Result<void>(fail(std::string(SESSION_ENDED_ERROR))));
    EXPECT_TRUE(state_->snippets.copy().empty());

    // A session begun after the sign-out installs its list as usual.
    service_.clear_faults();
    sign_in_state();
    // With the fault cleared and a new session begun, the refresh installs the one snippet on the
    // service.
    ASSERT_TRUE(refresh_snippets(*state_, app_.service_base_url).has_value());
    EXPECT_EQ(state_->snippets.copy().size(), 1u);
}

}  // namespace
}  // namespace quorvane::test
