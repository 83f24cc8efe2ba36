// The tray menu rebuilt from the state as it is, on the simulated desktop.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "app_on_sim.h"
#include "tray.h"
#include "tray_items.h"

namespace quorvane::test {
namespace {

// Separators show as "-" so a whole layout compares as one list.
std::vector<std::string> ids(const Menu& menu) {
    std::vector<std::string> out;
    for (const auto& e : menu.entries) out.push_back(e.kind == MenuEntry::Kind::Separator ? "-" : e.id);
    return out;
}

// Ids run -20, -10, 0, 10 and so on; entries 1, 5, 9 and so on are legacy.
std::vector<CachedSnippet> snippets(std::size_t count) {
    std::vector<CachedSnippet> list;
    for (std::size_t i = 0; i < count; ++i) {
        CachedSnippet s;
        s.id = static_cast<std::int64_t>(i) * 10 - 20;
        s.title = "Snippet " + std::to_string(i);
        s.is_legacy = i % 4 == 1;
        list.push_back(std::move(s));
    }
    return list;
}

// The fixed items that follow the snippet items when signed in.
const std::vector<std::string> ACTIONS = {"-", "search", "refresh", "open_browser", "-",
                                          "autostart", "-", "sign_out", "quit"};

class TrayMenu : public AppOnSim {
protected:
    void SetUp() override {
        start_loop();
        ASSERT_TRUE(sim_.create_tray_icon("main", {}, Menu{first_tray_menu()}).has_value());
    }
    Menu shown() const { return sim_.tray_icon("main")->menu; }
    // Only a token: no key and no pending salt.
    void sign_in() { state_->device_token.replace(std::string("token")); }
};

TEST_F(TrayMenu, SignedInListsTheFirstFifteenSnippetsWithTheOverflowCount) {
    sign_in();  // the vault stays locked: the token alone decides the layout
    const struct {
        std::size_t count;
        std::optional<std::string> overflow;
    } cases[] = {{0, {}}, {15, {}}, {16, "1"}, {115, "100"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        cache(snippets(c.count));
        rebuild_tray_menu(app_);
        std::vector<std::string> expected;
        for (const auto& s : snippets(std::min<std::size_t>(c.count, 15))) expected.push_back(snippet_item_id(s.id));
        if (c.overflow) expected.push_back("overflow");
        expected.insert(expected.end(), ACTIONS.begin(), ACTIONS.end());
        const auto menu = shown();
        ASSERT_EQ(ids(menu), expected);
        if (c.count > 1) {
            EXPECT_EQ(menu.entries[0].label, "\xE2\x97\x8F Snippet 0");
            EXPECT_EQ(menu.entries[1].label, "\xE2\x9A\xA0 Snippet 1");  // legacy snippets count like the others
        }
        if (c.overflow) {
            EXPECT_EQ(menu.entries[15].label, "  \xE2\x80\xA6 " + *c.overflow + " more \xE2\x80\x94 Alt+V to search");
            // The overflow line is shown but cannot be clicked.
            EXPECT_FALSE(menu.entries[15].enabled);
        }
    }
}

TEST_F(TrayMenu, SignedOutIgnoresTheCachedListAndTheKey) {
    cache(snippets(3));
    unlock();
    state_->pending_salt.replace(std::string("salt"));
    rebuild_tray_menu(app_);
    // With no token the cache, key and salt are all ignored.
    EXPECT_EQ(ids(shown()), (std::vector<std::string>{"sign_in", "-", "autostart", "-", "quit"}));
}

TEST_F(TrayMenu, TheStartAtLoginLabelComesFromOneQueryPerBuild) {
    const struct {
        const char* name;
        bool on;
        bool query_fails;
        std::string label;
    } cases[] = {
        {"on", true, false, "\xE2\x9C\x93  Start with Windows"},
        {"off", false, false, "   Start with Windows"},
        {"query fails", true, true, "   Start with Windows"},
    };
    for (const bool signed_in : {false, true}) {
        if (signed_in) sign_in();
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            sim_.set_autostart(c.on);
            // A failed query shows the off label and writes nothing to standard error.
            if (c.query_fails) sim_.fail_next("autostart_enabled", "registry unreadable");
            const auto queries = sim_.records("autostart_enabled").size();
            testing::internal::CaptureStderr();
            rebuild_tray_menu(app_);
            EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
            // Exactly one query for each build.
            EXPECT_EQ(sim_.records("autostart_enabled").size(), queries + 1);
            const auto menu = shown();
            const auto item = std::ranges::find(menu.entries, std::string("autostart"), &MenuEntry::id);
            ASSERT_NE(item, menu.entries.end());
            EXPECT_EQ(item->label, c.label);
        }
    }
}

TEST_F(TrayMenu, AFailedBuildKeepsTheMenuAndWritesOneLine) {
    sign_in();
    cache(snippets(2));
    rebuild_tray_menu(app_);
    const auto before = shown();
    cache(snippets(5));
    sim_.fail_next("make_menu", "item refused");
    testing::internal::CaptureStderr();
    rebuild_tray_menu(app_);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "tray: menu build failed: item refused\n");
    // The menu set by the earlier build stays, and only that one was ever set.
    EXPECT_EQ(shown(), before);
    EXPECT_EQ(sim_.tray_menus_set("main").size(), 1u);

    // A refused replacement is ignored without a line.
    sim_.fail_next("set_tray_menu", "busy");
    testing::internal::CaptureStderr();
    rebuild_tray_menu(app_);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(shown(), before);
}

TEST_F(TrayMenu, FromAWorkerItIsBuiltAndReplacedOnTheEventLoop) {
    sign_in();
    cache(snippets(1));
    // Joining first means the records are complete when checked.
    std::thread worker([this] { rebuild_tray_menu(app_); });
    worker.join();
    for (const char* op : {"make_menu", "set_tray_menu"}) {
        const auto records = sim_.records(op);
        ASSERT_FALSE(records.empty()) << op;
        EXPECT_TRUE(records.back().on_loop) << op;
    }
}

// No tray icon exists, so the rebuild has nothing to replace.
TEST(TrayMenuWithoutIcon, NothingIsSetAndNothingWritten) {
    SimShell sim;
    auto state = new_app_state();
    Runtime runtime;
    App app{sim, runtime, *state};
    testing::internal::CaptureStderr();
    rebuild_tray_menu(app);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(sim.records("set_tray_menu").empty());
}

}  // namespace
}  // namespace quorvane::test
