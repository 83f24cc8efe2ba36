// Paste: the copy step, the recorded window brought back, the picker closed,
// the wait for the window on a blocking worker, then Ctrl+V, then the reply.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app_on_sim.h"
#include "paste_on_sim.h"
#include "picker.h"

namespace quorvane::test {
namespace {

constexpr WindowHandle EDITOR = 0x7001;
constexpr WindowHandle PICKER_IN_FRONT = 0x7002;

// The exact four-entry batch a paste must send. The order and every field are compared.
const std::vector<KeyInput> CTRL_V = {
    {0x11, 0, 0, 0, 0},
    {0x56, 0, 0, 0, 0},
    {0x56, 0, 2, 0, 0},
    {0x11, 0, 2, 0, 0},
};

class Paste : public AppOnSim {
protected:
    // Every test starts with the loop running, the vault unlocked and snippet 1 cached.
    void SetUp() override {
        start_loop();
        unlock();
        cache({sealed_snippet(1, "Greeting", "Hello there")});
    }

    void open_picker_over_editor() { open_picker_over(sim_, app_, EDITOR, PICKER_IN_FRONT); }
    PasteAnswer paste(std::int64_t id) { return paste_on_sim(sim_, app_, id); }
    SimClock::duration wait_before_keys() { return test::wait_before_keys(sim_); }

    // Position of the first op with that name in the simulator's log, or the log's size when it is
    // absent.
    std::size_t op_index(std::string_view op) {
        const auto ops = sim_.ops();
        return static_cast<std::size_t>(std::find(ops.begin(), ops.end(), op) - ops.begin());
    }
};

TEST_F(Paste, TargetInFrontAtOnceGetsTheKeysAfterTheFirstPause) {
    open_picker_over_editor();
    const auto queries_before = sim_.foreground_queries().size();

    const PasteAnswer answer = paste(1);
    EXPECT_EQ(answer.reply, Result<Json>(Json("Greeting")));
    // The key batch count is taken when the reply arrives, so 1 means the keys went out before the
    // reply.
    EXPECT_EQ(answer.key_batches, 1u) << "the reply came before the keys";
    EXPECT_FALSE(answer.picker_open);

    EXPECT_EQ(sim_.clipboard_text(), std::optional<std::string>("Hello there"));
    EXPECT_EQ(sim_.notifications(), (std::vector<SimNotification>{{"Quorvane", "\xE2\x9C\x93 Copied: Greeting"}}));
    ASSERT_EQ(sim_.set_foreground_calls().size(), 1u);
    EXPECT_EQ(sim_.set_foreground_calls()[0].window, EDITOR);
    ASSERT_EQ(sim_.key_batches().size(), 1u);
    EXPECT_EQ(sim_.key_batches()[0].inputs, CTRL_V);
    // The editor is in front at the first check, so there is one foreground query and a wait of at
    // least 50 ms.
    EXPECT_EQ(sim_.foreground_queries().size() - queries_before, 1u);
    EXPECT_GE(wait_before_keys(), 50ms);

    // Copy, bring back, close the picker, then the keys.
    EXPECT_LT(op_index("set_clipboard_text"), op_index("set_foreground_window"));
    EXPECT_LT(op_index("set_foreground_window"), op_index("close_window"));
    EXPECT_LT(op_index("close_window"), op_index("send_key_inputs"));
    // The wait ran off the event loop.
    EXPECT_FALSE(sim_.records("send_key_inputs").at(0).on_loop);
    EXPECT_NE(sim_.key_batches()[0].thread, sim_.loop_thread());
}

TEST_F(Paste, TargetThatNeverComesBackIsWaitedForTenTimes) {
    open_picker_over_editor();
    sim_.set_foreground_behaviour(ForegroundBehaviour::Never);
    const auto queries_before = sim_.foreground_queries().size();

    const PasteAnswer answer = paste(1);
    EXPECT_EQ(answer.reply, Result<Json>(Json("Greeting")));
    EXPECT_EQ(answer.key_batches, 1u);
    // A window that never returns is checked 10 times, giving at least 500 ms before the keys,
    // which still go out.
    EXPECT_EQ(sim_.foreground_queries().size() - queries_before, 10u);
    EXPECT_GE(wait_before_keys(), 500ms);
    EXPECT_EQ(sim_.key_batches()[0].inputs, CTRL_V);
}

TEST_F(Paste, WithoutARecordedWindowOnePauseAndNoCheck) {
    const auto queries_before = sim_.foreground_queries().size();
    const PasteAnswer answer = paste(1);
    EXPECT_EQ(answer.reply, Result<Json>(Json("Greeting")));
    EXPECT_EQ(answer.key_batches, 1u);
    // Without a recorded window nothing is brought forward or closed and no check is made. A
    // single pause of at least 150 ms takes the checks' place.
    EXPECT_TRUE(sim_.set_foreground_calls().empty());
    EXPECT_TRUE(sim_.records("close_window").empty());
    EXPECT_EQ(sim_.foreground_queries().size(), queries_before);
    EXPECT_GE(wait_before_keys(), 150ms);
    EXPECT_EQ(sim_.key_batches()[0].inputs, CTRL_V);
}

TEST_F(Paste, ANullRecordedWindowIsTreatedAsATarget) {
    sim_.set_foreground(0);
    run_on_event_loop_and_wait(sim_, [this] { show_picker(app_); });
    // A recorded handle of 0 is stored as a value, unlike having no recorded window.
    ASSERT_EQ(state_->prev_hwnd.copy(), std::optional<WindowHandle>(0));
    const auto queries_before = sim_.foreground_queries().size();

    const PasteAnswer answer = paste(1);
    EXPECT_EQ(answer.reply, Result<Json>(Json("Greeting")));
    ASSERT_EQ(sim_.set_foreground_calls().size(), 1u);
    // The null handle is still brought forward.
    EXPECT_EQ(sim_.set_foreground_calls()[0].window, 0u);
    // Nothing in front equals the null target: the first check ends the wait.
    EXPECT_EQ(sim_.foreground_queries().size() - queries_before, 1u);
    EXPECT_GE(wait_before_keys(), 50ms);
}

TEST_F(Paste, AFailedCopyChangesNothing) {
    CachedSnippet legacy = sealed_snippet(2, "Old", "old");
    legacy.is_legacy = true;
    cache({sealed_snippet(1, "Greeting", "Hello there"), legacy});
    open_picker_over_editor();

    // A legacy snippet first, then any snippet once the vault is locked.
    EXPECT_EQ(paste(2).reply.error(), "legacy_encrypted");
    state_->vault_key.replace(std::nullopt);
    EXPECT_EQ(paste(1).reply.error(), "not unlocked");

    // Neither failure touched the desktop: the picker is still open, the front window is
    // unchanged, and there are no keys, notification or clipboard text.
    EXPECT_TRUE(sim_.has_window("picker"));
    EXPECT_TRUE(sim_.set_foreground_calls().empty());
    EXPECT_EQ(sim_.foreground_window(), PICKER_IN_FRONT);
    EXPECT_TRUE(sim_.key_batches().empty());
    EXPECT_TRUE(sim_.notifications().empty());
    EXPECT_EQ(sim_.clipboard_text(), std::nullopt);
}

}  // namespace
}  // namespace quorvane::test
