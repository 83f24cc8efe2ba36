/*
 * Unit tests for SimShell, a simulated desktop shell whose windows, clipboard, key input,
 * credentials, hotkeys, menus, deep links, page commands and foreground window can be driven, made
 * to fail on purpose and inspected afterwards. Operations such as window creation and exit
 * requests append records that hold their error, detail, thread and whether they ran on the event
 * loop, and tests read these through records(), log() and the per-area accessors. The loop runs
 * either on a thread from start_loop_thread or inside run(). Once it runs, calls from other
 * threads are carried out on it, so tests call wait_idle, wait_until or join_loop_thread before
 * reading what it produced.
 */
#include "sim/sim_shell.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <vector>

namespace quorvane {
namespace {

using namespace std::chrono_literals;

// Builds settings that differ only in their label, so two calls with the same label compare equal;
// the window tests rely on that to show a refused creation leaves the open window's settings
// untouched.
WindowSettings settings_for(std::string label) {
    WindowSettings settings;
    settings.label = std::move(label);
    settings.page = "picker-window/index.html";
    settings.width = 420;
    settings.height = 480;
    settings.decorations = false;
    return settings;
}

// What the run-event handler saw, and on which thread.
struct SeenEvents {
    // Guards both vectors, because the handler appends on the loop thread while the test reads
    // through seen() on its own thread.
    std::mutex mutex;
    std::vector<std::string> names;
    std::vector<std::thread::id> threads;

    // Returns a handler that names each event: a MenuEvent with id snip_7 becomes "menu snip_7",
    // an ExitRequested with status 7 becomes "exit 7", and one without a status becomes "exit".
    // The extra callback runs before the name is recorded and may change the event, which is how
    // tests call prevent() on exit requests. An event of none of the three kinds is recorded with
    // an empty name.
    RunEventHandler handler(std::function<void(RunEvent&)> also = {}) {
        return [this, also](RunEvent& event) {
            std::string name;
            if (const auto* menu = std::get_if<MenuEvent>(&event)) name = "menu " + menu->id;
            if (const auto* exit = std::get_if<ExitRequested>(&event))
                name = exit->status ? "exit " + std::to_string(*exit->status) : "exit";
            if (std::holds_alternative<OtherRunEvent>(event)) name = "other";
            if (also) also(event);
            std::lock_guard lock(mutex);
            names.push_back(name);
            threads.push_back(std::this_thread::get_id());
        };
    }
    // Returns a copy taken under the lock, so the caller can compare it while the loop keeps
    // appending.
    std::vector<std::string> seen() {
        std::lock_guard lock(mutex);
        return names;
    }
};

// A label stays taken while its window is open. The refused creation names the label in backticks
// and keeps the old settings. After closing, the label can be used again, and created_windows
// lists only the two successful creations, in order.
TEST(SimShell, RefusesAUsedLabelUntilThatWindowIsClosed) {
    SimShell sim;
    ASSERT_TRUE(sim.create_window(settings_for("picker")));
    auto other = settings_for("picker");
    other.title = "another";
    const auto refused = sim.create_window(other);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find("`picker`"), std::string::npos) << refused.error();
    EXPECT_EQ(sim.window("picker")->settings, settings_for("picker")) << "the open window keeps its settings";

    ASSERT_TRUE(sim.close_window("picker"));
    EXPECT_FALSE(sim.has_window("picker"));
    ASSERT_TRUE(sim.create_window(other));
    EXPECT_EQ(sim.created_windows(), (std::vector{settings_for("picker"), other}));
    EXPECT_FALSE(sim.close_window("setup")) << "closing a window that does not exist fails";
}

// hold_clipboard(2) refuses exactly the next two opens. The set_clipboard_text call between them
// fails because nothing is open, and it is not counted as an attempt. The log therefore holds
// three opens: refused, refused, opened. A hold without a count refuses every open until
// release_clipboard.
TEST(SimShell, ClipboardHeldByAnotherProgramRefusesTheNextOpens) {
    SimShell sim;
    sim.hold_clipboard(2);
    EXPECT_FALSE(sim.open_clipboard());
    EXPECT_FALSE(sim.set_clipboard_text("too early")) << "placing text needs an open clipboard";
    EXPECT_FALSE(sim.open_clipboard());
    ASSERT_TRUE(sim.open_clipboard());
    ASSERT_TRUE(sim.set_clipboard_text("hello"));
    sim.close_clipboard();
    EXPECT_FALSE(sim.clipboard_is_open());

    const auto attempts = sim.clipboard_attempts();
    ASSERT_EQ(attempts.size(), 3u);
    EXPECT_FALSE(attempts[0].opened);
    EXPECT_FALSE(attempts[1].opened);
    EXPECT_TRUE(attempts[2].opened);
    EXPECT_LE(attempts[0].at, attempts[1].at);
    EXPECT_EQ(sim.clipboard_texts(), std::vector<std::string>{"hello"});

    sim.hold_clipboard(std::nullopt);
    for (int i = 0; i < 10; ++i) EXPECT_FALSE(sim.open_clipboard());
    sim.release_clipboard();
    EXPECT_TRUE(sim.open_clipboard());
}

// fail_next makes create_window fail with that message for the next two calls, and the third
// succeeds. The records keep the failed attempts, with their error, alongside the later success.
TEST(SimShell, InjectedFailuresAreRecordedAndReturned) {
    SimShell sim;
    sim.fail_next("create_window", "boom", 2);
    EXPECT_EQ(sim.create_window(settings_for("setup")).error(), "boom");
    EXPECT_EQ(sim.create_window(settings_for("setup")).error(), "boom");
    EXPECT_TRUE(sim.create_window(settings_for("setup")));
    const auto attempts = sim.records("create_window");
    ASSERT_EQ(attempts.size(), 3u);
    EXPECT_EQ(attempts[0].error, "boom");
    EXPECT_EQ(attempts[2].error, std::nullopt);

    // fail_always lasts across calls until clear_failures. A failing send_key_inputs reports 0
    // keys sent and records no batch, and a failing read_credential returns the injected message
    // instead of reaching the store.
    sim.fail_always("open_clipboard", "busy");
    sim.fail_always("send_key_inputs", "blocked");
    sim.fail_always("read_credential", "locked keyring");
    // Two inputs for the same key: a press, then the same key with the key-up flag.
    const KeyInput keys[2] = {{VK_CONTROL_KEY}, {VK_CONTROL_KEY, 0, KEY_EVENT_KEYUP}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(sim.open_clipboard());
        EXPECT_EQ(sim.send_key_inputs(keys), 0u);
        EXPECT_EQ(sim.read_credential("svc", "acct").error(), "locked keyring");
    }
    EXPECT_TRUE(sim.key_batches().empty());

    // With the failures cleared, each call reaches the simulation. Both inputs go out as one
    // batch, and the read reports CREDENTIAL_NOT_FOUND since nothing was written.
    sim.clear_failures();
    EXPECT_TRUE(sim.open_clipboard());
    EXPECT_EQ(sim.send_key_inputs(keys), 2u);
    EXPECT_EQ(sim.read_credential("svc", "acct").error(), std::string(CREDENTIAL_NOT_FOUND));
    ASSERT_EQ(sim.key_batches().size(), 1u);
    EXPECT_EQ(sim.key_batches()[0].inputs, (std::vector<KeyInput>(keys, keys + 2)));
}

// Before start_loop_thread there is no loop, so create_window runs on the calling thread.
// Afterwards a call from the test thread is carried out on the loop thread, while a call already
// on the loop runs directly, which lets the promise below become ready. After stop and join, post
// runs its work at once on the caller.
TEST(SimShell, LoopOperationsAreMarshalledToTheLoopThread) {
    SimShell sim;
    ASSERT_TRUE(sim.create_window(settings_for("before")));  // no loop yet: at once, here
    sim.start_loop_thread();
    ASSERT_TRUE(sim.create_window(settings_for("from test thread")));
    std::promise<Result<void>> from_loop;
    sim.post([&] { from_loop.set_value(sim.create_window(settings_for("from loop"))); });
    auto from_loop_result = from_loop.get_future();
    ASSERT_EQ(from_loop_result.wait_for(10s), std::future_status::ready) << "a caller on the loop runs at once";
    EXPECT_TRUE(from_loop_result.get());

    const auto creations = sim.records("create_window");
    ASSERT_EQ(creations.size(), 3u);
    EXPECT_FALSE(creations[0].on_loop);
    EXPECT_TRUE(creations[1].on_loop);
    EXPECT_EQ(creations[1].thread, sim.loop_thread());
    EXPECT_TRUE(creations[2].on_loop);
    EXPECT_FALSE(sim.on_event_loop());

    sim.stop();
    ASSERT_EQ(sim.join_loop_thread(), 0);
    bool ran = false;
    sim.post([&] { ran = true; });
    EXPECT_TRUE(ran) << "after the loop has ended, posted work runs at once";
}

// Closing a window while another stays open delivers one OtherRunEvent. Closing the last one
// delivers another, then an exit request with no status. The handler prevents that request, so the
// loop keeps running. wait_idle comes before each check because events reach the handler on the
// loop thread.
TEST(SimShell, ClosingTheLastWindowRequestsAnExitWithoutStatus) {
    SimShell sim;
    SeenEvents events;
    sim.start_loop_thread(events.handler([](RunEvent& event) {
        if (auto* exit = std::get_if<ExitRequested>(&event); exit && !exit->status) exit->prevent();
    }));
    ASSERT_TRUE(sim.create_window(settings_for("setup")));
    ASSERT_TRUE(sim.create_window(settings_for("picker")));
    ASSERT_TRUE(sim.close_window("picker"));
    ASSERT_TRUE(sim.wait_idle());
    EXPECT_EQ(events.seen(), std::vector<std::string>{"other"});
    ASSERT_TRUE(sim.close_window("setup"));
    ASSERT_TRUE(sim.wait_idle());
    EXPECT_EQ(events.seen(), (std::vector<std::string>{"other", "other", "exit"}));
    EXPECT_EQ(sim.loop_state(), SimLoop::State::Running) << "a prevented request keeps the loop";
    for (const auto& thread : events.threads) EXPECT_EQ(thread, sim.loop_thread());
}

// Exit requests are delivered in order. Status 1 is prevented; status 7 is not and ends the loop,
// so join returns 7. The request for 9 is never delivered or recorded. Each delivered request
// leaves an exit_requested record whose detail notes a prevention.
TEST(SimShell, RunReturnsTheStatusOfTheFirstRequestNotPrevented) {
    SimShell sim;
    SeenEvents events;
    sim.start_loop_thread(events.handler([](RunEvent& event) {
        if (auto* exit = std::get_if<ExitRequested>(&event); exit && exit->status == 1) exit->prevent();
    }));
    sim.request_exit(1);
    sim.request_exit(7);
    sim.request_exit(9);
    EXPECT_EQ(sim.join_loop_thread(), 7);
    EXPECT_EQ(events.seen(), (std::vector<std::string>{"exit 1", "exit 7"})) << "nothing is delivered after the end";
    const auto requests = sim.records("exit_requested");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].detail, "status 1, prevented");
    EXPECT_EQ(requests[1].detail, "status 7");
}

// With no handler to prevent it, the status-less exit that follows closing the last window ends
// the loop with 0.
TEST(SimShell, NotPreventedExitOfTheLastWindowEndsWithZero) {
    SimShell sim;
    sim.start_loop_thread();
    ASSERT_TRUE(sim.create_window(settings_for("picker")));
    ASSERT_TRUE(sim.close_window("picker"));
    EXPECT_EQ(sim.join_loop_thread(), 0);
}

// A failing setup hook ends run with 101 before any event reaches the handler, and writes one
// stderr line: a fixed prefix followed by the hook's message. The menu click queued before run is
// dropped with the loop. Stderr is captured only around run, so nothing else enters the compared
// text.
TEST(SimShell, FailingSetupHookEndsRunWith101AndOneLine) {
    SimShell sim;
    sim.set_setup_hook([] { return Result<void>(fail("tray icon: broken")); });
    bool handler_called = false;
    sim.click_menu("quit");
    testing::internal::CaptureStderr();
    const int status = sim.run([&](RunEvent&) { handler_called = true; });
    const auto written = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 101);
    EXPECT_EQ(written, "error while running the setup hook: tray icon: broken\n");
    EXPECT_FALSE(handler_called) << "events queued before run are dropped with the loop";
}

// run calls the setup hook on the loop thread before delivering anything queued earlier. The menu
// click therefore reaches the handler after the hook, and the exit request queued after it ends
// run with 0.
TEST(SimShell, SetupHookRunsOnceOnTheLoopBeforeEvents) {
    SimShell sim;
    std::vector<std::string> order;  // written on the loop thread only
    sim.set_setup_hook([&] {
        order.push_back(sim.on_event_loop() ? "hook on loop" : "hook elsewhere");
        return Result<void>{};
    });
    sim.click_menu("search");
    sim.request_exit(0);
    EXPECT_EQ(sim.run([&](RunEvent& event) {
        if (auto* menu = std::get_if<MenuEvent>(&event)) order.push_back(menu->id);
    }),
              0);
    EXPECT_EQ(order, (std::vector<std::string>{"hook on loop", "search"}));
}

// build_facilities initialises facilities in the order they were added, and a second call fails.
TEST(SimShell, FacilitiesInitialiseInTheirOrderOnce) {
    SimShell sim;
    sim.add_facility(SingleInstanceFacility{});
    sim.add_facility(GlobalShortcutFacility{});
    sim.add_facility(NotificationFacility{});
    sim.add_facility(DeepLinkFacility{});
    sim.add_facility(AutostartFacility{});
    ASSERT_TRUE(sim.build_facilities());
    EXPECT_EQ(sim.initialised_facilities(),
              (std::vector<std::string>{"single_instance", "global_shortcut", "notification", "deep_link",
                                        "autostart"}));
    EXPECT_FALSE(sim.build_facilities());
}

// A second instance that is given a running one hands its launch over instead of starting.
// build_facilities fails with SECOND_INSTANCE_HANDED_OVER, sets exit status 0 and initialises none
// of its facilities, and run then returns 0 without calling the setup hook. The running instance
// passes the arguments and working directory to its single-instance callback on its loop thread,
// so its loop is started first.
TEST(SimShell, SecondInstanceHandsItsLaunchToTheRunningOneAndEnds) {
    SimShell running;
    std::promise<std::pair<SimLaunch, std::thread::id>> received;
    running.add_facility(SingleInstanceFacility{[&](std::vector<std::string> args, std::string cwd) {
        received.set_value({SimLaunch{std::move(args), std::move(cwd)}, std::this_thread::get_id()});
    }});
    ASSERT_TRUE(running.build_facilities());
    running.start_loop_thread();

    SimShell second;
    bool second_hook_ran = false;
    second.add_facility(SingleInstanceFacility{[](auto, auto) {}});
    second.add_facility(GlobalShortcutFacility{});
    second.set_setup_hook([&] {
        second_hook_ran = true;
        return Result<void>{};
    });
    const SimLaunch launch{{"quorvane", "quorvane://auth?token=t&salt=s&email=e"}, "/home/someone"};
    second.set_launch(launch.args, launch.cwd);
    second.set_running_instance(&running);

    const auto built = second.build_facilities();
    ASSERT_FALSE(built);
    EXPECT_EQ(built.error(), SECOND_INSTANCE_HANDED_OVER);
    EXPECT_EQ(second.exited_with(), 0);
    EXPECT_EQ(second.handed_over(), launch);
    EXPECT_TRUE(second.initialised_facilities().empty());
    EXPECT_EQ(second.run({}), 0);
    EXPECT_FALSE(second_hook_ran);

    // The handover reaches the running instance's callback asynchronously, so the test waits on
    // the promise.
    auto arrival = received.get_future();
    ASSERT_EQ(arrival.wait_for(10s), std::future_status::ready);
    const auto [got, thread] = arrival.get();
    EXPECT_EQ(got, launch);
    EXPECT_EQ(thread, running.loop_thread());
    EXPECT_EQ(running.second_instances(), std::vector<SimLaunch>{launch});
}

// Hotkey callbacks, menu clicks and deep links are all delivered on the loop thread, but only the
// menu click reaches the run-event handler. Registering the same hotkey twice fails, and a deep
// link with no handler installed is refused. The counters are atomic because the callback runs on
// the loop while the test reads them.
TEST(SimShell, DesktopEventsReachTheirHandlersOnTheLoop) {
    SimShell sim;
    SeenEvents events;
    std::atomic<int> presses = 0, releases = 0;
    std::atomic<bool> hotkey_on_loop = true;
    std::vector<std::string> links;  // written on the loop thread only
    sim.start_loop_thread(events.handler());
    ASSERT_TRUE(sim.register_hotkey(Hotkey{.alt = true, .key = 'V'}, [&](HotkeyState state) {
        (state == HotkeyState::Pressed ? presses : releases)++;
        if (!sim.on_event_loop()) hotkey_on_loop = false;
    }));
    EXPECT_FALSE(sim.register_hotkey(Hotkey{.alt = true, .key = 'V'}, [](HotkeyState) {}));
    EXPECT_FALSE(sim.deliver_deep_link({"quorvane://x"})) << "no handler yet";
    sim.on_deep_link([&](std::vector<std::string> urls) { links = std::move(urls); });

    EXPECT_TRUE(sim.press_hotkey(HotkeyState::Pressed));
    EXPECT_TRUE(sim.press_hotkey(HotkeyState::Released));
    EXPECT_TRUE(sim.click_menu("snip_7"));
    EXPECT_TRUE(sim.deliver_deep_link({"quorvane://a", "quorvane://b"}));
    ASSERT_TRUE(sim.wait_idle());
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(releases, 1);
    EXPECT_TRUE(hotkey_on_loop);
    EXPECT_EQ(events.seen(), std::vector<std::string>{"menu snip_7"});
    EXPECT_EQ(links, (std::vector<std::string>{"quorvane://a", "quorvane://b"}));
    EXPECT_EQ(sim.hotkeys(), (std::vector<Hotkey>{Hotkey{.alt = true, .key = 'V'}}));
}

// invoke dispatches a page call to the command handler on the loop and returns a future. A handler
// that returns false yields a not-found error naming the command. The first respond answers the
// call; a later one is ignored and counted by repeated_responses, which is read only after
// wait_idle.
TEST(SimShell, PageCallsAreDispatchedAndAnsweredOnce) {
    SimShell sim;
    sim.set_command_handler([&](CommandCall& call) {
        if (call.name == "twice") {
            call.respond(Json("first"));
            call.respond(Json("second"));
            return true;
        }
        if (call.name != "echo") return false;
        call.respond(Json{{"window", call.window}, {"on_loop", sim.on_event_loop()}});
        return true;
    });
    sim.start_loop_thread();
    auto echo = sim.invoke("echo", Json::object(), "picker");
    auto unknown = sim.invoke("hide_Picker");
    auto twice = sim.invoke("twice");
    ASSERT_EQ(echo.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(echo.get(), (Json{{"window", "picker"}, {"on_loop", true}}));
    ASSERT_EQ(unknown.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(unknown.get().error(), "command hide_Picker not found");
    ASSERT_EQ(twice.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(twice.get(), Json("first"));
    ASSERT_TRUE(sim.wait_idle()) << "the handler may still be running after its first answer";
    EXPECT_EQ(sim.repeated_responses(), 1u);
}

// set_foreground seeds the current window, and set_foreground_window follows the scripted
// behaviour. A zero window and the Never behaviour are refused and leave it unchanged. AfterDelay
// accepts at once but switches only after the delay, shown by the last query landing at least 50
// ms after the request. All four calls, refused ones included, are recorded.
TEST(SimShell, ForegroundFollowsItsScript) {
    SimShell sim;
    sim.set_foreground(100);
    EXPECT_FALSE(sim.set_foreground_window(0)) << "a null window is refused";
    EXPECT_EQ(sim.foreground_window(), 100u);

    sim.set_foreground_behaviour(ForegroundBehaviour::Never);
    EXPECT_FALSE(sim.set_foreground_window(200));
    EXPECT_EQ(sim.foreground_window(), 100u);

    sim.set_foreground_behaviour(ForegroundBehaviour::AfterDelay, 50ms);
    const auto asked = SimClock::now();
    EXPECT_TRUE(sim.set_foreground_window(300));
    ASSERT_TRUE(sim.wait_until([&] { return sim.foreground_window() == 300; }));
    const auto queries = sim.foreground_queries();
    EXPECT_GE(queries.back() - asked, 50ms) << "not in front before its delay";

    sim.set_foreground_behaviour(ForegroundBehaviour::Immediately);
    EXPECT_TRUE(sim.set_foreground_window(400));
    EXPECT_EQ(sim.foreground_window(), 400u);
    EXPECT_EQ(sim.set_foreground_calls().size(), 4u);
}

// decode_png checks the PNG signature and the IHDR chunk and reads width and height from it as
// big-endian values. It returns a zero-filled RGBA buffer of width × height × 4 bytes, here 32 ×
// 16 × 4 = 2048.
TEST(SimShell, DecodePngStandInReadsTheSizeFromTheHeader) {
    const std::vector<std::uint8_t> header = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13,
                                              'I',  'H', 'D', 'R', 0,    0,    0,    32,   0, 0, 0, 16};
    SimShell sim;
    const auto image = sim.decode_png(header);
    ASSERT_TRUE(image) << image.error();
    EXPECT_EQ(image->width, 32u);
    EXPECT_EQ(image->height, 16u);
    EXPECT_EQ(image->pixels, std::vector<std::uint8_t>(32 * 16 * 4, 0));

    // Byte 19 is the low byte of the width, whose other bytes are already zero, so clearing it
    // makes the width 0; byte 12 starts the chunk type.
    auto bad_signature = header;
    bad_signature[1] = 'p';
    auto zero_width = header;
    zero_width[19] = 0;
    auto not_ihdr = header;
    not_ihdr[12] = 'X';
    // Also refused: the header one byte short, and no bytes at all.
    for (const auto& bytes : {bad_signature, zero_width, not_ihdr, std::vector<std::uint8_t>(header.begin(), header.end() - 1),
                              std::vector<std::uint8_t>{}})
        EXPECT_FALSE(sim.decode_png(bytes));
}

// Credentials are stored per service and account. Reading or deleting a missing one fails with
// CREDENTIAL_NOT_FOUND, so the second delete fails. No log detail may contain the stored secret.
TEST(SimShell, CredentialsAutostartAndDataDir) {
    SimShell sim;
    ASSERT_TRUE(sim.write_credential("quorvane-desktop", "device_token", "s3cret-token"));
    EXPECT_EQ(sim.read_credential("quorvane-desktop", "device_token"), "s3cret-token");
    EXPECT_EQ(sim.read_credential("quorvane-desktop", "derived_key_b64").error(), CREDENTIAL_NOT_FOUND);
    ASSERT_TRUE(sim.delete_credential("quorvane-desktop", "device_token"));
    EXPECT_EQ(sim.delete_credential("quorvane-desktop", "device_token").error(), CREDENTIAL_NOT_FOUND);
    for (const auto& record : sim.log()) EXPECT_EQ(record.detail.find("s3cret"), std::string::npos) << record.op;

    // Autostart starts disabled.
    EXPECT_EQ(sim.autostart_enabled(), false);
    ASSERT_TRUE(sim.enable_autostart());
    EXPECT_EQ(sim.autostart_enabled(), true);

    // app_data_dir creates a directory that is removed, with its contents, when its SimShell is
    // destroyed; the marker file makes sure a non-empty directory goes too.
    std::filesystem::path dir;
    {
        SimShell scoped;
        dir = *scoped.app_data_dir();
        EXPECT_TRUE(std::filesystem::is_directory(dir));
        std::ofstream(dir / "marker");
    }
    EXPECT_FALSE(std::filesystem::exists(dir)) << "removed with its sim";
}

}  // namespace
}  // namespace quorvane
