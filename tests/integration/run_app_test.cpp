// Start-up on the simulated desktop: the wiring, the run events, a second
// instance, and the fatal stops.
#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app_on_sim.h"
#include "base64.h"
#include "config.h"
#include "credentials.h"
#include "session_on_sim.h"
#include "stand_in_service.h"
#include "lib.h"
#include "sim/sim_shell.h"

namespace quorvane {
namespace {

using namespace std::chrono_literals;
using test::index_of;

// run_app on a thread of its own, as main would run it; asks for an exit if a
// test ends early so that the thread always ends.
class RunningApp {
public:
    // Starts run_app on its own thread through std::async. The options are moved into the lambda,
    // but the SimShell is held by reference, so each test declares its SimShell before the
    // RunningApp that uses it.
    explicit RunningApp(SimShell& sim, StartOptions options = {}) : sim_(sim) {
        status_ = std::async(std::launch::async, [&sim, options = std::move(options)]() mutable {
            return run_app(sim, std::move(options));
        });
    }
    // An invalid future means wait_status already took the status, so there is nothing to end.
    // Otherwise this sends request_exit(0) every 10 ms until run_app returns, which also covers a
    // request made before the loop was running. get() then rethrows anything run_app threw.
    ~RunningApp() {
        if (!status_.valid()) return;
        while (status_.wait_for(10ms) != std::future_status::ready) sim_.request_exit(0);
        status_.get();
    }
    // Up once the setup hook has registered Alt+V.
    bool wait_ready() {
        // Running alone is not enough: the hotkey list is filled only by the setup hook, so a
        // non-empty list shows the hook has finished.
        return sim_.wait_until([&] { return sim_.loop_state() == SimLoop::State::Running && !sim_.hotkeys().empty(); });
    }
    std::optional<int> wait_status(std::chrono::seconds timeout = 10s) {
        // On a time-out the future stays valid, so the destructor still drives the thread to its
        // end. A successful get() leaves it invalid, and the destructor then returns at once.
        if (status_.wait_for(timeout) != std::future_status::ready) return std::nullopt;
        return status_.get();
    }

private:
    SimShell& sim_;
    std::future<int> status_;
};

TEST(RunApp, WiresTheFacilitiesAndCallbacksAndRunsUntilAnExitWithStatus) {
    // Two statuses show that the value given to request_exit is the one run_app returns, not a
    // fixed 0.
    for (const int quit_status : {0, 3}) {
        SimShell sim;
        RunningApp app(sim);
        ASSERT_TRUE(app.wait_ready());

        // Both the facilities and their order are checked, since the comparison is with an exact
        // vector.
        EXPECT_EQ(sim.initialised_facilities(),
                  (std::vector<std::string>{"single_instance", "global_shortcut", "notification", "deep_link",
                                            "autostart"}));
        const auto ops = sim.ops();
        // The handler and the hook must be installed before build, build must come before run, and
        // the hotkey is registered from inside the hook.
        EXPECT_LT(index_of(ops, "set_command_handler"), index_of(ops, "build"));
        EXPECT_LT(index_of(ops, "set_setup_hook"), index_of(ops, "build"));
        EXPECT_LT(index_of(ops, "build"), index_of(ops, "run"));
        EXPECT_LT(index_of(ops, "setup_hook"), index_of(ops, "register_hotkey"));
        EXPECT_EQ(sim.hotkeys(), std::vector<Hotkey>{(Hotkey{.alt = true, .key = 'V'})});

        // The dispatcher answers pages; Alt+V opens the picker.
        auto pending = sim.invoke("has_pending_auth");
        ASSERT_EQ(pending.wait_for(10s), std::future_status::ready);
        // On a fresh start with no deep link there is no pending sign-in, so the page command
        // answers false.
        EXPECT_EQ(pending.get(), Result<Json>(Json(false)));
        ASSERT_TRUE(sim.press_hotkey(HotkeyState::Pressed));
        ASSERT_TRUE(sim.wait_until([&] { return sim.has_window("picker"); }));

        // Closing the last window asks to exit without a status: refused. The
        // session restore found nothing stored and opened the setup window.
        ASSERT_TRUE(sim.wait_until([&] { return sim.window("setup").has_value(); }));
        ASSERT_TRUE(sim.close_window("setup").has_value());
        ASSERT_TRUE(sim.close_window("picker").has_value());
        ASSERT_TRUE(sim.raise_run_event(ExitRequested{}));
        // The two records checked below come from closing the picker, the last window, and from
        // the raised ExitRequested. The unknown menu id and the other run event must add no record
        // and must not stop the loop.
        ASSERT_TRUE(sim.click_menu("overflow"));
        ASSERT_TRUE(sim.raise_run_event(OtherRunEvent{}));
        ASSERT_TRUE(sim.wait_idle());
        EXPECT_EQ(sim.loop_state(), SimLoop::State::Running);
        const auto exits = sim.records("exit_requested");
        ASSERT_EQ(exits.size(), 2u);
        for (const auto& exit : exits) EXPECT_EQ(exit.detail, "no status, prevented");

        // An exit that carries a status is let through: the record reads "status 3" for
        // quit_status 3, and run_app returns 3.
        sim.request_exit(quit_status);
        EXPECT_EQ(app.wait_status(), std::optional<int>(quit_status));
        EXPECT_EQ(sim.records("exit_requested").back().detail, "status " + std::to_string(quit_status));
    }
}

TEST(RunApp, ASecondInstanceHandsOverBeforeAnythingElseStarts) {
    SimShell running;
    RunningApp first(running);
    ASSERT_TRUE(first.wait_ready());

    SimShell second;
    // The first argument is the executable and the second a deep link; the second field is the
    // working directory. Both must reach the running instance unchanged.
    const SimLaunch launch{{"/usr/bin/quorvane", "quorvane://auth?token=t&salt=s&email=e"}, "/home/user"};
    second.set_launch(launch.args, launch.cwd);
    second.set_running_instance(&running);
    // run_app returns 0 after the hand-over, without building a loop of its own.
    EXPECT_EQ(run_app(second), 0);

    EXPECT_EQ(second.handed_over(), std::optional<SimLaunch>(launch));
    EXPECT_TRUE(second.initialised_facilities().empty());
    const auto ops = second.ops();
    // Each of these ops would mean the second instance had started its own desktop side.
    for (const char* op : {"run", "setup_hook", "register_hotkey", "create_tray_icon", "create_window"}) {
        EXPECT_EQ(std::count(ops.begin(), ops.end(), op), 0) << op;
    }
    ASSERT_TRUE(running.wait_until([&] { return running.second_instances().size() == 1; }));
    EXPECT_EQ(running.second_instances()[0], launch);
    EXPECT_EQ(running.loop_state(), SimLoop::State::Running);
}

TEST(RunApp, BuildsTheContextOnANamedThreadWithAnEightMebibyteStack) {
    struct Seen {
        std::string name;
        std::size_t stack = 0;
        std::thread::id thread;
        bool hook_set = false, built = false;
    };
    // The record is shared so the hook can write to it from the context thread while the test
    // reads it later.
    auto seen = std::make_shared<Seen>();
    SimShell sim;
    StartOptions options;
    options.build_context = [seen, &sim] {
        char name[32] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        seen->name = name;
        pthread_attr_t attributes;
        // If the attributes cannot be read, stack stays 0 and the size check below fails.
        if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
            pthread_attr_getstacksize(&attributes, &seen->stack);
            pthread_attr_destroy(&attributes);
        }
        seen->thread = std::this_thread::get_id();
        const auto ops = sim.ops();
        // At this point the setup hook is set exactly once and build has not yet happened, so the
        // context is made between those two steps.
        seen->hook_set = std::count(ops.begin(), ops.end(), "set_setup_hook") == 1;
        seen->built = std::count(ops.begin(), ops.end(), "build") != 0;
        // It returns a real context so the start carries on to the ready state.
        return build_app_context(EMBEDDED_PAGES);
    };
    RunningApp app(sim, options);
    ASSERT_TRUE(app.wait_ready());
    EXPECT_EQ(seen->name, "app-context");
    EXPECT_GE(seen->stack, 8u * 1024 * 1024);
    // The context thread is not the loop thread.
    EXPECT_NE(seen->thread, sim.loop_thread());
    EXPECT_TRUE(seen->hook_set);
    EXPECT_FALSE(seen->built);
}

// A request waits on the service for far longer than its time-out allows; Quit
// still ends the run at once instead of waiting for the network.
TEST(RunApp, QuitEndsTheRunAtOnceWhileARequestHangs) {
    standin::StandInService service;
    service.add_account(test::TOKEN, test::SALT, test::PASSWORD);
    // The first page is held back for 60 s, far beyond the client's time-out, so the refresh
    // started by the restore is still waiting when Quit is clicked.
    service.set_page_fault(1, {.head_delay = 60s});
    SimShell sim;
    sim.set_credential(KEYRING_SERVICE, KEYRING_TOKEN_ACCOUNT, test::TOKEN);
    // Credentials stored in the keyring make the restore sign in and start a request.
    sim.set_credential(KEYRING_SERVICE, KEYRING_KEY_ACCOUNT, base64_encode(test::account_key()));
    StartOptions options;
    options.service_base_url = service.base_url();
    options.http_client = {.extra_ca_pem = service.ca_pem()};
    RunningApp app(sim, options);
    ASSERT_TRUE(app.wait_ready());
    // The restored session's first refresh is waiting for the service's answer.
    ASSERT_TRUE(sim.wait_until([&] { return !service.requests().empty(); }, 20s));

    const auto quit_at = std::chrono::steady_clock::now();
    ASSERT_TRUE(sim.click_menu("quit"));
    EXPECT_EQ(app.wait_status(20s), std::optional<int>(0));
    // Three seconds is far below the 60 s delay, so the run cannot have waited for the network.
    EXPECT_LT(std::chrono::steady_clock::now() - quit_at, 3s);
}

TEST(RunAppDeathTest, APanicBuildingTheContextEndsWithStatus101) {
    // The threadsafe style runs the death statement in a freshly started process, which is needed
    // because run_app starts threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The regex pins the whole stderr output, and the escaped dot matches the thrown message
    // literally.
    EXPECT_EXIT(
        {
            SimShell sim;
            StartOptions options;
            options.build_context = []() -> AppContext { throw std::logic_error("invalid semantic version: 0.1"); };
            run_app(sim, options);
        },
        testing::ExitedWithCode(101),
        "^the thread creating the generated application context panicked: invalid semantic version: 0\\.1\n$");
}

TEST(RunAppDeathTest, AnApplicationThatCannotBeBuiltEndsWithStatus101) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A failing build ends with the same status 101, and its message carries the failure text.
    EXPECT_EXIT(
        {
            SimShell sim;
            sim.fail_next("build", "no display");
            run_app(sim);
        },
        testing::ExitedWithCode(101), "^error while building the application: no display\n$");
}

}  // namespace
}  // namespace quorvane
