// Clicks on the tray menu's items, through the run-event handler on the
// simulated desktop's loop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_on_sim.h"
#include "tray.h"
#include "tray_items.h"

namespace quorvane::test {
namespace {

// The notification body for any snippet item while the vault is locked.
const std::string LOCKED = "Vault is locked \xE2\x80\x94 open the app to unlock";
std::string copied(const std::string& title) { return "\xE2\x9C\x93 Copied: " + title; }
std::string open_in_browser(const std::string& title) {
    return "\xE2\x9A\xA0 " + title + " \xE2\x80\x94 open in browser to copy";
}

// Sixty characters, used to show a long title reaches the notification whole.
const std::string LONG_TITLE(60, 'L');

// The fixture's cached list holds id 7 twice, a negative id, a legacy entry, a damaged cipher and
// one sealed with another key.
class TrayActions : public AppOnSim {
protected:
    void SetUp() override {
        start_loop();
        ASSERT_TRUE(sim_.create_tray_icon("main", {}, Menu{first_tray_menu()}).has_value());
        CachedSnippet legacy = sealed_snippet(3, "Old one", "legacy text");
        legacy.is_legacy = true;
        CachedSnippet damaged = sealed_snippet(4, "Damaged", "x");
        // Flipping one bit of the last cipher byte makes opening it fail.
        damaged.cipher.back() ^= 1;
        cache({sealed_snippet(7, LONG_TITLE, "seven"), sealed_snippet(-7, "Minus", "minus seven"),
               sealed_snippet(7, "Second seven", "not this one"), legacy, damaged,
               sealed_snippet(8, "Other key", "x", test_key(9))});
    }
    void click(const std::string& id) {
        ASSERT_TRUE(sim_.click_menu(id));
        // Waiting for idle means the click's effects are recorded before they are checked.
        ASSERT_TRUE(sim_.wait_idle());
    }
    std::vector<std::string> bodies() const {
        std::vector<std::string> out;
        for (const auto& n : sim_.notifications()) {
            // Every notification is titled with the program name; only the bodies differ.
            EXPECT_EQ(n.title, "Quorvane");
            out.push_back(n.body);
        }
        return out;
    }
};

TEST_F(TrayActions, ASnippetItemCopiesTheFirstSnippetWithItsIdAndNotifies) {
    unlock();
    // A leading plus and leading zeros still read as 7, and the first entry with id 7 is copied
    // each time.
    click("snip_+7");
    click("snip_007");
    click("snip_-7");
    EXPECT_EQ(sim_.clipboard_texts(), (std::vector<std::string>{"seven", "seven", "minus seven"}));
    EXPECT_EQ(bodies(), (std::vector<std::string>{copied(LONG_TITLE), copied(LONG_TITLE), copied("Minus")}));
    // The text is placed on the clipboard, not typed as keystrokes.
    EXPECT_TRUE(sim_.key_batches().empty());
    EXPECT_FALSE(sim_.clipboard_is_open());
    for (const auto& record : sim_.records("set_clipboard_text")) EXPECT_TRUE(record.on_loop);
}

TEST_F(TrayActions, IdsThatDoNotReadDoNothingAtAll) {
    // Malformed ids must do nothing whether the vault is locked or not.
    for (const bool unlocked : {false, true}) {
        if (unlocked) unlock();
        for (const std::string id :
             {"snip_", "snip_+", "snip_-", "snip_7a", "snip_ 7", "snip_9223372036854775808", "snip_+-7", "Snip_7",
              "overflow", "Quit", "quit ", "sign-out", "", "menu"}) {
            click(id);
            EXPECT_TRUE(sim_.notifications().empty()) << id;
        }
    }
    EXPECT_TRUE(sim_.clipboard_attempts().empty());
    EXPECT_TRUE(sim_.opened_urls().empty());
    EXPECT_TRUE(sim_.created_windows().empty());
    EXPECT_TRUE(sim_.records("exit_requested").empty());
    EXPECT_TRUE(sim_.records("make_menu").empty());
    EXPECT_EQ(sim_.loop_state(), SimLoop::State::Running);
}

TEST_F(TrayActions, ALockedVaultIsToldWhateverTheId) {
    // Neither id is looked up: a locked vault gives the same notice even for an id not in the
    // list.
    click("snip_7");
    click("snip_12345");
    EXPECT_EQ(bodies(), (std::vector<std::string>{LOCKED, LOCKED}));
    EXPECT_TRUE(sim_.clipboard_attempts().empty());
}

TEST_F(TrayActions, WhatCannotBeCopiedIsToldOrLeftSilent) {
    unlock();
    const struct {
        const char* name;
        std::string id;
        std::function<void(SimShell&)> arrange;
        std::vector<std::string> bodies;
        bool clipboard_tried;
    } cases[] = {
        {"gone from the list", "snip_12345", {}, {}, false},
        {"legacy", "snip_3", {}, {open_in_browser("Old one")}, false},
        {"damaged", "snip_4", {}, {open_in_browser("Damaged")}, false},
        {"another key", "snip_8", {}, {open_in_browser("Other key")}, false},
        {"clipboard held", "snip_-7", [](SimShell& s) { s.hold_clipboard(std::nullopt); }, {}, true},
        {"text not placed", "snip_-7", [](SimShell& s) { s.fail_next("set_clipboard_text", "out of memory"); }, {},
         true},
    };
    for (const auto& c : cases) {
        // A fresh shell per case starts with no notifications or clipboard records, while the
        // state with its cache is shared.
        SimShell desktop;
        App app{desktop, runtime_, *state_, app_.service_base_url};
        if (c.arrange) c.arrange(desktop);
        // Called directly, not through a click.
        handle_tray_menu_event(app, c.id);
        std::vector<std::string> shown;
        for (const auto& n : desktop.notifications()) shown.push_back(n.body);
        EXPECT_EQ(shown, c.bodies) << c.name;
        EXPECT_EQ(!desktop.clipboard_attempts().empty(), c.clipboard_tried) << c.name;
        EXPECT_EQ(desktop.clipboard_text(), std::nullopt) << c.name;
        EXPECT_FALSE(desktop.clipboard_is_open()) << c.name;
    }
}

TEST_F(TrayActions, TheFixedItems) {
    click("search");
    EXPECT_TRUE(sim_.window("picker").has_value());
    // A second click closes the picker the first one opened.
    click("search");
    EXPECT_FALSE(sim_.window("picker").has_value());

    click("sign_in");
    click("open_browser");
    sim_.fail_next("open_url", "no browser");
    click("open_browser");
    // The failed open is not listed and raises no notification.
    EXPECT_EQ(sim_.opened_urls(), (std::vector<std::string>{"https://snippets.test/Quorvane/login?client=desktop",
                                                            "https://snippets.test/Quorvane/app"}));

    // Refresh runs as a task: signed out, it fails quietly and rebuilds the menu.
    click("refresh");
    // The task rebuilds the menu once.
    ASSERT_TRUE(sim_.wait_until([&] { return sim_.tray_menus_set("main").size() == 1; }));
    EXPECT_TRUE(sim_.notifications().empty());
    EXPECT_EQ(sim_.loop_state(), SimLoop::State::Running);
}

TEST_F(TrayActions, QuitEndsTheProgramWithStatusZero) {
    click("quit");
    EXPECT_EQ(sim_.join_loop_thread(), std::optional<int>(0));
    // The loop thread has already been joined here.
    loop_started_ = false;
}

TEST_F(TrayActions, StartAtLoginTogglesAndTheMenuShowsTheNewState) {
    const struct {
        const char* name;
        bool before;
        bool query_fails;
        bool after;
        std::string label;
    } cases[] = {
        {"off to on", false, false, true, "\xE2\x9C\x93  Start with Windows"},
        {"on to off", true, false, false, "   Start with Windows"},
        {"query fails: switched on", false, true, true, "\xE2\x9C\x93  Start with Windows"},
    };
    for (const auto& c : cases) {
        sim_.set_autostart(c.before);
        if (c.query_fails) sim_.fail_next("autostart_enabled", "registry unreadable");
        click("autostart");
        EXPECT_EQ(sim_.autostart(), c.after) << c.name;
        const auto menu = sim_.tray_icon("main")->menu;
        const auto item = std::ranges::find(menu.entries, std::string("autostart"), &MenuEntry::id);
        ASSERT_NE(item, menu.entries.end()) << c.name;
        EXPECT_EQ(item->label, c.label) << c.name;
    }
    // A switch that fails is ignored; the menu shows what the query finds.
    sim_.set_autostart(false);
    // Only the switch fails; the query that follows still works.
    sim_.fail_next("enable_autostart", "access denied");
    click("autostart");
    EXPECT_FALSE(sim_.autostart());
    EXPECT_EQ(std::ranges::find(sim_.tray_icon("main")->menu.entries, std::string("autostart"), &MenuEntry::id)->label,
              "   Start with Windows");
}

}  // namespace
}  // namespace quorvane::test
