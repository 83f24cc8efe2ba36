// The setup hook: start at login on the first run only, the tray icon with its
// first menu, the deep-link subscription, the session restore, Alt+V.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "app_on_sim.h"
#include "config.h"
#include "setup_app.h"
#include "sim/temp_dir.h"
#include "tray.h"
#include "tray_items.h"

namespace quorvane::test {
namespace {

namespace fs = std::filesystem;

// A desktop whose application-data folder outlives it, as a user's does between runs.
class DesktopWithDataDir : public SimShell {
public:
    explicit DesktopWithDataDir(fs::path dir) : dir_(std::move(dir)) {}
    Result<fs::path> app_data_dir() override {
        if (auto own = SimShell::app_data_dir(); !own) return own;  // the record, and any failure asked for
        return dir_;
    }

private:
    fs::path dir_;
};

// One start of the program: run_app on a thread of its own until the test quits it.
class Start {
public:
    explicit Start(SimShell& sim) : sim_(sim) {
        status_ = std::async(std::launch::async, [&sim] { return run_app(sim); });
    }
    ~Start() {
        if (!status_.valid()) return;
        while (status_.wait_for(10ms) != std::future_status::ready) sim_.request_exit(0);
        status_.get();
    }
    // Up once the hook has run and the restore found nothing stored.
    bool wait_ready() {
        return sim_.wait_until([&] { return !sim_.hotkeys().empty() && sim_.window("setup").has_value(); });
    }
    std::optional<int> quit_from_tray() {
        if (!sim_.click_menu("quit")) return std::nullopt;
        if (status_.wait_for(10s) != std::future_status::ready) return std::nullopt;
        return status_.get();
    }

private:
    SimShell& sim_;
    std::future<int> status_;
};

TEST(SetupHook, FirstStartSwitchesStartAtLoginOnAndLaterStartsLeaveItAlone) {
    TempDir roaming;
    const fs::path marker = roaming.path() / "com.dallomar.quorvane" / ".autostart_initialized";
    {
        DesktopWithDataDir desktop(roaming.path());
        Start first(desktop);
        ASSERT_TRUE(first.wait_ready());
        EXPECT_TRUE(desktop.autostart());
        ASSERT_TRUE(fs::is_regular_file(marker));
        EXPECT_EQ(fs::file_size(marker), 0u);

        // In the hook's order: the switch, the tray icon, deep links, the restore, Alt+V.
        const auto ops = desktop.ops();
        EXPECT_LT(index_of(ops, "setup_hook"), index_of(ops, "app_data_dir"));
        EXPECT_LT(index_of(ops, "app_data_dir"), index_of(ops, "enable_autostart"));
        EXPECT_LT(index_of(ops, "enable_autostart"), index_of(ops, "create_tray_icon"));
        EXPECT_LT(index_of(ops, "create_tray_icon"), index_of(ops, "on_deep_link"));
        EXPECT_LT(index_of(ops, "on_deep_link"), index_of(ops, "register_hotkey"));
        EXPECT_LT(index_of(ops, "create_tray_icon"), index_of(ops, "read_credential"));

        // Right after start the tray shows the first menu, exactly.
        const auto icon = desktop.tray_icon("main");
        ASSERT_TRUE(icon);
        EXPECT_EQ(icon->width, 32u);
        EXPECT_EQ(icon->height, 32u);
        using E = MenuEntry;
        EXPECT_EQ(icon->menu.entries, (std::vector<E>{E::item("sign_in", "Sign in\xE2\x80\xA6"), E::separator(),
                                                     E::item("quit", "\xE2\x9C\x95  Quit")}));
        EXPECT_TRUE(desktop.tray_menus_set("main").empty());

        // The user switches start at login off in the tray.
        ASSERT_TRUE(desktop.click_menu("autostart"));
        ASSERT_TRUE(desktop.wait_until([&] { return !desktop.autostart(); }));
        EXPECT_EQ(first.quit_from_tray(), std::optional<int>(0));
    }
    {
        DesktopWithDataDir desktop(roaming.path());  // start at login stays as the user left it
        desktop.set_autostart(false);
        Start second(desktop);
        ASSERT_TRUE(second.wait_ready());
        EXPECT_FALSE(desktop.autostart());
        EXPECT_TRUE(desktop.records("enable_autostart").empty());
        EXPECT_TRUE(fs::is_regular_file(marker));
    }
}

class SetupHookOnSim : public AppOnSim {
protected:
    fs::path app_dir() const { return sim_.data_dir() / "com.dallomar.quorvane"; }
    std::size_t enables() const { return sim_.records("enable_autostart").size(); }
};

TEST_F(SetupHookOnSim, WhatCountsAsTheMarker) {
    // A directory of the marker's name counts.
    fs::create_directories(app_dir() / ".autostart_initialized");
    enable_autostart_once(app_);
    EXPECT_EQ(enables(), 0u);
    EXPECT_FALSE(sim_.autostart());
}

TEST_F(SetupHookOnSim, AMarkerThatCannotBeWrittenSwitchesOnAgainAtEveryStart) {
    // A file where the application's directory belongs: neither it nor the marker can be made.
    std::ofstream(app_dir()) << "in the way";
    enable_autostart_once(app_);
    sim_.set_autostart(false);
    enable_autostart_once(app_);
    EXPECT_EQ(enables(), 2u);
    EXPECT_TRUE(sim_.autostart());

    // A failing switch does not keep the marker from being written.
    fs::remove(app_dir());
    sim_.fail_next("enable_autostart", "access denied");
    enable_autostart_once(app_);
    EXPECT_TRUE(fs::is_regular_file(app_dir() / ".autostart_initialized"));
    enable_autostart_once(app_);
    EXPECT_EQ(enables(), 3u);
}

TEST_F(SetupHookOnSim, NoApplicationDataFolderSkipsTheSwitch) {
    sim_.fail_next("app_data_dir", "no roaming folder");
    enable_autostart_once(app_);
    EXPECT_EQ(enables(), 0u);
    EXPECT_FALSE(fs::exists(app_dir()));
}

TEST_F(SetupHookOnSim, ATrayIconThatCannotBeMadeFailsTheHookBeforeTheLaterSteps) {
    for (const char* op : {"make_menu", "create_tray_icon"}) {
        SimShell desktop;
        App app{desktop, runtime_, *state_, app_.service_base_url};
        desktop.fail_next(op, "no notification area");
        const auto hooked = setup_app(app);
        ASSERT_FALSE(hooked.has_value()) << op;
        EXPECT_EQ(hooked.error(), "no notification area") << op;
        const auto ops = desktop.ops();
        for (const char* later : {"on_deep_link", "read_credential", "register_hotkey"}) {
            EXPECT_EQ(std::count(ops.begin(), ops.end(), later), 0) << op << " " << later;
        }
    }
}

void set_up_with_an_undecodable_tray_picture() {
    SimShell sim;
    auto state = new_app_state();
    Runtime runtime;
    App app{sim, runtime, *state};
    sim.fail_next("decode_png", "bad CRC");
    (void)setup_app(app);
}

TEST(SetupHookDeathTest, ATrayPictureThatCannotBeDecodedIsFatal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(set_up_with_an_undecodable_tray_picture(), testing::ExitedWithCode(101), "^tray icon: bad CRC\n$");
}

TEST_F(SetupHookOnSim, DeepLinksReachTheSignInCallback) {
    start_loop();
    ASSERT_TRUE(run_on_event_loop_and_wait(sim_, [this] { return setup_app(app_); }).has_value());
    ASSERT_TRUE(sim_.wait_until([&] { return sim_.window("setup").has_value(); }));
    ASSERT_TRUE(sim_.deliver_deep_link({"quorvane://auth?token=tok&salt=c2FsdA%3D%3D&email=a%40b.c"}));
    ASSERT_TRUE(sim_.wait_idle());
    EXPECT_EQ(state_->pending_salt.copy(), std::optional<std::string>("c2FsdA=="));
    EXPECT_EQ(state_->device_token.copy(), std::optional<std::string>("tok"));
}

}  // namespace
}  // namespace quorvane::test
