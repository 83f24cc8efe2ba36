// A paste while refreshes hang on a stalled service: the keys go out after the
// paste's own wait, not after some transfer has ended or timed out.
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>

#include "app_on_sim.h"
#include "paste_on_sim.h"
#include "session_on_sim.h"

namespace quorvane::test {
namespace {

constexpr WindowHandle WRITER = 0x7101;
constexpr WindowHandle PICKER_OVER_WRITER = 0x7102;
// Twice the threads the run time keeps for blocking work by default.
constexpr std::size_t STALLED_REFRESHES = 8;
constexpr std::size_t BLOCKING_THREADS = 4;

using PasteBesideStalledRefreshes = SessionOnSim;

TEST_F(PasteBesideStalledRefreshes, KeysGoOutAfterThePastesOwnWait) {
    start_with_tray();
    sign_in_state();
    state_->snippets.replace({sealed_snippet(1, "Greeting", "Hello there", account_key())});
    // Longer than the pastes below take, shorter than the client's time-out.
    service_.set_page_fault(1, {.head_delay = 4s});
    const std::size_t menus_before = menus_set();
    for (std::size_t i = 0; i < STALLED_REFRESHES; ++i) click("refresh");
    ASSERT_TRUE(wait_requests(BLOCKING_THREADS));

    // In this order: the first paste comes before any picker has recorded a window.
    const struct {
        const char* name;
        bool picker_over_writer;
        SimClock::duration expected_wait;
        std::size_t foreground_checks;
    } cases[] = {
        {"no window recorded", false, 150ms, 0},
        {"recorded window back in front at once", true, 50ms, 1},
    };
    for (const auto& c : cases) {
        if (c.picker_over_writer) open_picker_over(sim_, app_, WRITER, PICKER_OVER_WRITER);
        const auto queries_before = sim_.foreground_queries().size();
        const PasteAnswer answer = paste_on_sim(sim_, app_, 1);
        EXPECT_EQ(answer.reply, Result<Json>(Json("Greeting"))) << c.name;
        EXPECT_EQ(sim_.foreground_queries().size() - queries_before, c.foreground_checks) << c.name;
        const auto waited = wait_before_keys(sim_);
        EXPECT_GE(waited, c.expected_wait) << c.name;
        EXPECT_LT(waited, 1s) << c.name << ": the keys waited behind a transfer";
    }
    // Every paste above ran while the refreshes were still stalled.
    EXPECT_EQ(menus_set(), menus_before);
}

}  // namespace
}  // namespace quorvane::test
