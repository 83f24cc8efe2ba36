// The picker window and its Alt+V toggle on the simulated desktop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_on_sim.h"
#include "picker.h"
#include "setup_app.h"
#include "small_commands.h"

namespace quorvane::test {
namespace {

// Two distinct handles for the simulated desktop to report as the foreground window, so a test can
// tell which one the picker recorded.
constexpr WindowHandle FOREGROUND = 0x5001;
constexpr WindowHandle BROWSER = 0x5002;

// The exact settings the picker window must be created with. Tests compare whole WindowSettings
// values, so a change to any picker field has to be made here as well.
WindowSettings expected_picker_settings() {
    WindowSettings s;
    s.label = "picker";
    s.page = "picker-window/index.html";
    s.title = "Quorvane";
    s.width = 420;
    s.height = 480;
    s.resizable = false;
    s.decorations = false;
    s.always_on_top = true;
    s.always_on_bottom = false;
    s.skip_taskbar = true;
    s.centered = true;
    return s;
}

// SetUp lays out two monitors side by side: "main" at scale 1.0, and "side" starting at x 1920 at
// scale 2.0. The cursor is put at (100, 100), which lies on "main".
class Picker : public AppOnSim {
protected:
    void SetUp() override {
        sim_.set_monitors({Monitor{0, 0, 1920, 1080, 1.0, "main"}, Monitor{1920, 0, 3840, 2160, 2.0, "side"}});
        sim_.set_cursor({100, 100});
    }
    // A copy of the window recorded by the last show; nullopt means nothing has been recorded yet.
    std::optional<WindowHandle> recorded() { return state_->prev_hwnd.copy(); }
    // Alt+V through the hotkey the setup hook registered, handled on the loop.
    void press(HotkeyState state = HotkeyState::Pressed) {
        ASSERT_TRUE(sim_.press_hotkey(state));
        // Waiting for the loop to go idle makes the hotkey's effects visible to the assertions
        // that follow.
        ASSERT_TRUE(sim_.wait_idle());
    }
    // Starts the loop and runs setup_app on it. Exactly one hotkey, Alt+V, must then be
    // registered.
    void start_with_hotkey() {
        start_loop();
        ASSERT_TRUE(run_on_event_loop_and_wait(sim_, [this] { return setup_app(app_); }).has_value());
        ASSERT_EQ(sim_.hotkeys(), std::vector<Hotkey>{(Hotkey{.alt = true, .key = 'V'})});
        // The hook's session restore finds nothing stored and opens the setup window.
        ASSERT_TRUE(sim_.wait_until([this] { return sim_.window("setup").has_value(); }));
    }
    // Filters the sim's creation log by label, so the count grows with each reopen even after
    // earlier pickers have closed.
    std::vector<WindowSettings> pickers_created() const {
        std::vector<WindowSettings> pickers;
        for (const auto& settings : sim_.created_windows())
            if (settings.label == "picker") pickers.push_back(settings);
        return pickers;
    }
};

// Release events are ignored. Only presses toggle the picker, and each press that opens it records
// the current foreground window.
TEST_F(Picker, AltVOpensThenClosesAndReleasesDoNothing) {
    start_with_hotkey();
    sim_.set_foreground(FOREGROUND);

    press(HotkeyState::Released);
    EXPECT_FALSE(sim_.has_window("picker"));
    EXPECT_EQ(recorded(), std::nullopt);

    press();
    ASSERT_TRUE(sim_.has_window("picker"));
    EXPECT_EQ(pickers_created(), std::vector<WindowSettings>{expected_picker_settings()});
    EXPECT_EQ(recorded(), std::optional<WindowHandle>(FOREGROUND));
    // Centred on "main": (1920 − 420) / 2 = 750 and (1080 − 480) / 2 = 300.
    EXPECT_EQ(sim_.window("picker")->position, std::optional<LogicalPosition>(LogicalPosition{750, 300}));
    EXPECT_EQ(sim_.focused_window(), std::optional<std::string>("picker"));
    // Each of the three steps happens exactly once for the picker, and each runs on the event
    // loop.
    for (const char* op : {"create_window", "set_window_position", "focus_window"}) {
        std::vector<SimRecord> pickers;
        for (const auto& record : sim_.records(op))
            if (record.detail.starts_with("picker")) pickers.push_back(record);
        ASSERT_EQ(pickers.size(), 1u) << op;
        EXPECT_TRUE(pickers[0].on_loop) << op;
    }

    press(HotkeyState::Released);
    EXPECT_TRUE(sim_.has_window("picker"));

    // The second press closes it and leaves the recorded window alone.
    sim_.set_foreground(BROWSER);
    press();
    EXPECT_FALSE(sim_.has_window("picker"));
    EXPECT_EQ(recorded(), std::optional<WindowHandle>(FOREGROUND));
    // Closing creates nothing; the count stays at the single picker.
    EXPECT_EQ(pickers_created().size(), 1u);

    // A new picker at the next press, recording the window now in front.
    press();
    EXPECT_TRUE(sim_.has_window("picker"));
    EXPECT_EQ(pickers_created().size(), 2u);
    EXPECT_EQ(recorded(), std::optional<WindowHandle>(BROWSER));
}

// Calls show_picker and hide_picker directly, without the loop or the hotkey. Hiding a picker that
// is already gone issues no second close_window.
TEST_F(Picker, TheRecordedWindowOutlivesThePicker) {
    sim_.set_foreground(FOREGROUND);
    show_picker(app_);
    sim_.set_foreground(BROWSER);
    hide_picker(app_);
    EXPECT_FALSE(sim_.has_window("picker"));
    EXPECT_EQ(recorded(), std::optional<WindowHandle>(FOREGROUND));
    hide_picker(app_);  // no picker: nothing happens
    EXPECT_EQ(sim_.records("close_window").size(), 1u);
}

// A zero handle is stored as a present value, not as an empty optional.
TEST_F(Picker, ANullForegroundWindowIsRecordedAsPresent) {
    sim_.set_foreground(0);
    show_picker(app_);
    EXPECT_EQ(recorded(), std::optional<WindowHandle>(0));
}

// The foreground is recorded before creation is tried. Once creation fails, neither the cursor nor
// the focus is queried. The failure is injected once only, so the next show succeeds.
TEST_F(Picker, FailedCreationStillRecordsTheWindowInFront) {
    sim_.set_foreground(FOREGROUND);
    sim_.fail_next("create_window", "no web view");
    show_picker(app_);
    EXPECT_FALSE(sim_.has_window("picker"));
    EXPECT_EQ(recorded(), std::optional<WindowHandle>(FOREGROUND));
    EXPECT_TRUE(sim_.records("cursor_position").empty());
    EXPECT_TRUE(sim_.records("focus_window").empty());

    // The next try opens it.
    show_picker(app_);
    EXPECT_TRUE(sim_.has_window("picker"));
}

// Each case builds its own desktop and App, sharing the fixture's runtime and state, so the
// fixture's sim is left alone. Every case still leaves the picker open and focused, with no
// position set.
TEST_F(Picker, WithoutAPlaceOnAMonitorThePickerStaysPutAndStillGetsTheFocus) {
    const struct {
        const char* name;
        std::function<void(SimShell&)> arrange;
    } cases[] = {
        {"cursor unreadable", [](SimShell& s) { s.fail_next("cursor_position", "no pointer"); }},
        {"cursor on no monitor", [](SimShell& s) { s.set_cursor({-5, 10}); }},
        {"no monitors", [](SimShell& s) { s.set_monitors({}); }},
        {"move refused", [](SimShell& s) { s.fail_next("set_window_position", "refused"); }},
    };
    for (const auto& c : cases) {
        SimShell desktop;
        desktop.set_monitors({Monitor{0, 0, 1920, 1080, 1.0, "main"}});
        desktop.set_cursor({100, 100});
        c.arrange(desktop);
        App app{desktop, runtime_, *state_, app_.service_base_url};
        show_picker(app);
        ASSERT_TRUE(desktop.has_window("picker")) << c.name;
        EXPECT_EQ(desktop.window("picker")->position, std::nullopt) << c.name;
        EXPECT_EQ(desktop.focused_window(), std::optional<std::string>("picker")) << c.name;
    }
}

// The expected 1710 equals 1920 / 2 + (3840 / 2 − 420) / 2, which is the side monitor's origin and
// width divided by its scale of 2. The y value is (2160 / 2 − 480) / 2 = 300.
TEST_F(Picker, CentresOnTheMonitorUnderTheCursorWithItsScale) {
    sim_.set_cursor({1920, 5});  // the left edge of the second monitor
    show_picker(app_);
    EXPECT_EQ(sim_.window("picker")->position, std::optional<LogicalPosition>(LogicalPosition{1710, 300}));
}

// A failed registration is reported as one stderr line and leaves no hotkey registered, yet
// setup_app still returns a value.
TEST_F(Picker, AFailedHotkeyRegistrationIsReportedAndSetupStillSucceeds) {
    sim_.fail_next("register_hotkey", "Alt+V is held by another program");
    testing::internal::CaptureStderr();
    const auto result = setup_app(app_);
    const std::string diagnostics = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(result.has_value());
    EXPECT_EQ(diagnostics, "Alt+V shortcut registration failed: Alt+V is held by another program\n");
    EXPECT_TRUE(sim_.hotkeys().empty());
}

}  // namespace
}  // namespace quorvane::test
