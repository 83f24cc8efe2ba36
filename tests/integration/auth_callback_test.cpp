// The sign-in callback on the simulated desktop: the hand-over of a later
// start and deep-link deliveries, on the loop, through to auth_ready or the
// setup window.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app_on_sim.h"
#include "auth_callback.h"
#include "lib.h"
#include "setup_window.h"

namespace quorvane::test {
namespace {

// The salt goes in as given, so callers pass it percent-encoded: "c2FsdA%3D%3D" is expected to be
// stored as "c2FsdA==".
std::string callback_url(const std::string& token, const std::string& salt) {
    return "quorvane://auth?token=" + token + "&salt=" + salt + "&email=user%40example.com";
}

const std::string EXE = "/usr/bin/quorvane";

// One worker, so tasks run in the order they were started: a probe task that
// has run proves that every notify_auth_ready started before it has ended.
class AuthCallbackOnSim : public ::testing::Test {
protected:
    void SetUp() override {
        // This shell plays the running instance: later starts hand their arguments to
        // handle_second_instance on this app.
        sim_.add_facility(SingleInstanceFacility{[this](std::vector<std::string> args, std::string cwd) {
            handle_second_instance(app_, std::move(args), std::move(cwd));
        }});
        ASSERT_TRUE(sim_.build_facilities().has_value());
        sim_.on_deep_link([this](std::vector<std::string> urls) { handle_deep_link(app_, std::move(urls)); });
        // Started with no run-event handler, only the deep-link and second-instance routes set
        // above.
        sim_.start_loop_thread();
        ASSERT_TRUE(sim_.wait_until([this] { return sim_.loop_state() == SimLoop::State::Running; }));
    }
    void TearDown() override {
        sim_.stop();
        sim_.join_loop_thread();
    }

    // A later start of the program with these arguments, handed to the running one.
    void start_second_instance(std::vector<std::string> args) {
        SimShell later;
        later.set_launch(std::move(args), "/home/user");
        later.set_running_instance(&sim_);
        later.add_facility(SingleInstanceFacility{});
        // The later shell's build must end with SECOND_INSTANCE_HANDED_OVER, which shows that its
        // arguments went to sim_.
        ASSERT_EQ(later.build_facilities().error(), SECOND_INSTANCE_HANDED_OVER);
    }

    // Every event handed to the loop has been handled and every task it started has ended.
    void settle() {
        ASSERT_TRUE(sim_.wait_idle());
        auto ran = std::make_shared<std::promise<void>>();
        auto done = ran->get_future();
        // The promise is a coroutine parameter, not a capture, so the task's frame keeps its own
        // shared_ptr alive until it runs.
        runtime_.spawn([](std::shared_ptr<std::promise<void>> p) -> Task<void> {
            p->set_value();
            co_return;
        }(ran));
        ASSERT_EQ(done.wait_for(10s), std::future_status::ready);
    }

    // Stands for a sign-in already received but not yet finished.
    void pending(std::string token, std::string salt) {
        state_->device_token.replace(std::move(token));
        state_->pending_salt.replace(std::move(salt));
    }
    std::size_t windows_made() { return sim_.created_windows().size(); }
    std::size_t auth_ready_emitted() {
        std::size_t count = 0;
        for (const auto& e : sim_.emitted()) {
            // Any other emitted event fails the test, so the count covers only auth_ready with a
            // null payload.
            EXPECT_EQ(e, (SimEmitted{"auth_ready", Json(nullptr)}));
            ++count;
        }
        return count;
    }

    SimShell sim_;
    std::unique_ptr<AppState> state_ = new_app_state();
    Runtime runtime_{1, 1};
    App app_{sim_, runtime_, *state_, "https://snippets.test/Quorvane"};
    TasksEndHere tasks_end_here_{runtime_};
};

TEST_F(AuthCallbackOnSim, SignedOutStoresTheCallbackAndOpensTheSetupWindow) {
    start_second_instance({EXE, callback_url("tok", "c2FsdA%3D%3D")});
    settle();
    // The token is kept as sent, while the salt is percent-decoded.
    EXPECT_EQ(state_->device_token.copy(), std::optional<std::string>("tok"));
    EXPECT_EQ(state_->pending_salt.copy(), std::optional<std::string>("c2FsdA=="));
    EXPECT_EQ(state_->vault_key.copy(), std::nullopt);

    ASSERT_EQ(windows_made(), 1u);
    WindowSettings expected;
    expected.label = "setup";
    expected.page = "index.html";
    expected.title = "Quorvane \xE2\x80\x94 Sign in";
    expected.width = 420;
    expected.height = 480;
    expected.resizable = false;
    expected.centered = true;
    EXPECT_EQ(sim_.created_windows()[0], expected);
    EXPECT_EQ(auth_ready_emitted(), 0u);
}

TEST_F(AuthCallbackOnSim, WithTheSetupWindowOpenItEmitsAuthReadyAndLeavesTheWindowAlone) {
    ASSERT_TRUE(open_setup_window(app_).has_value());
    // The moved position is checked afterwards, to show that the callback neither re-created nor
    // moved the window.
    ASSERT_TRUE(sim_.set_window_position("setup", {10, 20}).has_value());
    start_second_instance({EXE, callback_url("tok", "salt")});
    settle();
    EXPECT_EQ(state_->pending_salt.copy(), std::optional<std::string>("salt"));
    EXPECT_EQ(auth_ready_emitted(), 1u);
    EXPECT_EQ(windows_made(), 1u);
    EXPECT_EQ(sim_.window("setup")->position, std::optional(LogicalPosition{10, 20}));
    // Finding the window open does not focus it either.
    EXPECT_TRUE(sim_.records("focus_window").empty());
}

TEST_F(AuthCallbackOnSim, WhilePendingTheFirstSignInStaysAndThePageIsToldAgain) {
    pending("first-token", "first-salt");
    // Setup window closed: it opens, no event.
    start_second_instance({EXE, callback_url("second-token", "second-salt")});
    settle();
    EXPECT_EQ(windows_made(), 1u);
    EXPECT_EQ(auth_ready_emitted(), 0u);
    // Now open: auth_ready, no second window.
    ASSERT_TRUE(sim_.deliver_deep_link({callback_url("third-token", "third-salt")}));
    settle();
    EXPECT_EQ(windows_made(), 1u);
    EXPECT_EQ(auth_ready_emitted(), 1u);
    // Later callbacks only open the window or notify the page; they never replace the pending
    // token or salt.
    EXPECT_EQ(state_->device_token.copy(), std::optional<std::string>("first-token"));
    EXPECT_EQ(state_->pending_salt.copy(), std::optional<std::string>("first-salt"));
}

TEST_F(AuthCallbackOnSim, WhileUnlockedEveryCallbackIsIgnored) {
    state_->device_token.replace(std::string("session-token"));
    state_->vault_key.replace(test_key());
    // Runs once with the setup window closed and once with it open. In the second round the window
    // count of 1 is the window this test opened.
    for (const bool window_open : {false, true}) {
        if (window_open) {
            ASSERT_TRUE(open_setup_window(app_).has_value());
        }
        start_second_instance({EXE, callback_url("new-token", "new-salt"), callback_url("other", "other")});
        ASSERT_TRUE(sim_.deliver_deep_link({callback_url("new-token", "new-salt")}));
        settle();
        EXPECT_EQ(windows_made(), window_open ? 1u : 0u);
        EXPECT_EQ(auth_ready_emitted(), 0u);
        EXPECT_EQ(state_->device_token.copy(), std::optional<std::string>("session-token"));
        // No salt is stored at all, not even the first callback's.
        EXPECT_EQ(state_->pending_salt.copy(), std::nullopt);
        EXPECT_EQ(state_->vault_key.copy(), std::optional<VaultKey>(test_key()));
    }
}

TEST_F(AuthCallbackOnSim, ASecondStartTakesOnlyItsFirstCallbackAndNothingWithoutOne) {
    start_second_instance({EXE});
    start_second_instance({EXE, "--minimized", "https://example.com/?token=t&salt=s&email=e",
                           "quorvane://auth?token=t&salt=s"});
    settle();
    // Neither the https URL nor the quorvane URL without an email is expected to be taken, though
    // both starts were received.
    EXPECT_EQ(sim_.second_instances().size(), 2u);
    EXPECT_EQ(windows_made(), 0u);
    EXPECT_EQ(auth_ready_emitted(), 0u);
    EXPECT_EQ(state_->device_token.copy(), std::nullopt);

    // Two callbacks: a second one taken would raise auth_ready on the window the first opened.
    start_second_instance({EXE, "--flag", callback_url("one", "salt-one"), callback_url("two", "salt-two")});
    settle();
    EXPECT_EQ(state_->device_token.copy(), std::optional<std::string>("one"));
    EXPECT_EQ(state_->pending_salt.copy(), std::optional<std::string>("salt-one"));
    EXPECT_EQ(windows_made(), 1u);
    // The second callback, taken, would have emitted auth_ready, so zero shows it was skipped.
    EXPECT_EQ(auth_ready_emitted(), 0u);
}

TEST_F(AuthCallbackOnSim, ADeepLinkDeliveryHandlesEveryUrl) {
    ASSERT_TRUE(sim_.deliver_deep_link(
        {callback_url("one", "salt-one"), "not a url", callback_url("two", "salt-two")}));
    settle();
    EXPECT_EQ(state_->device_token.copy(), std::optional<std::string>("one"));
    EXPECT_EQ(state_->pending_salt.copy(), std::optional<std::string>("salt-one"));
    // The first notice opened the window, the second found it.
    EXPECT_EQ(windows_made(), 1u);
    EXPECT_EQ(auth_ready_emitted(), 1u);
}

TEST_F(AuthCallbackOnSim, EmptyValuesAreStoredLikeAnyOther) {
    // An "email" with no '=' still counts, and the empty token and salt are stored as empty
    // strings, not as none.
    ASSERT_TRUE(sim_.deliver_deep_link({"quorvane://auth?token=&salt=&email"}));
    settle();
    EXPECT_EQ(state_->device_token.copy(), std::optional<std::string>(""));
    EXPECT_EQ(state_->pending_salt.copy(), std::optional<std::string>(""));
    EXPECT_EQ(windows_made(), 1u);
}

TEST_F(AuthCallbackOnSim, FailedNoticesAreDroppedAndTheSignInStays) {
    // The window fails to open, yet the sign-in stays stored.
    sim_.fail_next("create_window", "no display");
    ASSERT_TRUE(sim_.deliver_deep_link({callback_url("tok", "salt")}));
    settle();
    EXPECT_TRUE(sim_.window_labels().empty());
    EXPECT_EQ(state_->pending_salt.copy(), std::optional<std::string>("salt"));

    ASSERT_TRUE(open_setup_window(app_).has_value());
    sim_.fail_next("emit", "page gone");
    ASSERT_TRUE(sim_.deliver_deep_link({callback_url("tok", "salt")}));
    settle();
    // The failed emit was still attempted exactly once, and the token stays.
    EXPECT_EQ(sim_.records("emit").size(), 1u);
    EXPECT_EQ(state_->device_token.copy(), std::optional<std::string>("tok"));
}

TEST_F(AuthCallbackOnSim, ASecondSetupWindowIsRefusedAndTheOpenOneKeepsItsPlace) {
    ASSERT_TRUE(open_setup_window(app_).has_value());
    ASSERT_TRUE(sim_.set_window_position("setup", {5, 6}).has_value());
    // A second open fails rather than replacing the window or moving it.
    EXPECT_FALSE(open_setup_window(app_).has_value());
    EXPECT_EQ(sim_.window_labels(), std::vector<std::string>{"setup"});
    EXPECT_EQ(sim_.window("setup")->position, std::optional(LogicalPosition{5, 6}));
    // Closed and opened again: a fresh window, centred by the shell, with no remembered place.
    ASSERT_TRUE(sim_.close_window("setup").has_value());
    ASSERT_TRUE(open_setup_window(app_).has_value());
    // The reopened window has no position, showing it is new rather than the closed one restored.
    EXPECT_EQ(sim_.window("setup")->position, std::nullopt);
    EXPECT_TRUE(sim_.window("setup")->settings.centered);
}

// The whole road in the running program: the start opens the setup window
// (nothing stored), a later start hands over its callback, the page hears of it.
TEST(SignInRoad, ACallbackHandedToTheRunningProgramReachesTheSetupPage) {
    SimShell running;
    // run_app runs on its own thread until request_exit. Waiting for hotkeys and the setup window
    // shows that start-up has finished.
    auto status = std::async(std::launch::async, [&running] { return run_app(running); });
    ASSERT_TRUE(running.wait_until([&] { return !running.hotkeys().empty() && running.has_window("setup"); }));

    SimShell later;
    later.set_launch({EXE, callback_url("road-token", "c2FsdA%3D%3D")}, "/home/user");
    later.set_running_instance(&running);
    // A later start hands its callback over and exits with 0.
    EXPECT_EQ(run_app(later), 0);
    ASSERT_TRUE(running.wait_until([&] { return !running.emitted().empty(); }));
    EXPECT_EQ(running.emitted()[0], (SimEmitted{"auth_ready", Json(nullptr)}));
    auto asked = running.invoke("has_pending_auth", Json::object(), "setup");
    ASSERT_EQ(asked.wait_for(10s), std::future_status::ready);
    // The setup page, asking through has_pending_auth, sees the sign-in that was handed over.
    EXPECT_EQ(asked.get(), Result<Json>(Json(true)));

    // A deep link after that finds the sign-in pending and raises auth_ready once more.
    ASSERT_TRUE(running.deliver_deep_link({callback_url("other-token", "other")}));
    ASSERT_TRUE(running.wait_until([&] { return running.emitted().size() == 2; }));
    // The second auth_ready reused the open window.
    EXPECT_EQ(running.created_windows().size(), 1u);

    // Ends the running program, whose run_app must then return 0 within ten seconds.
    running.request_exit(0);
    ASSERT_EQ(status.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(status.get(), 0);
}

}  // namespace
}  // namespace quorvane::test
