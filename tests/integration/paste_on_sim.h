#pragma once
// A paste as the picker page makes it, and what the simulated desktop saw of it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <future>
#include <memory>

#include "app.h"
#include "dispatch_command.h"
#include "picker.h"
#include "sim/sim_shell.h"

namespace quorvane::test {

// What the page saw when its call was answered.
struct PasteAnswer {
    Result<Json> reply;
    std::size_t key_batches = 0;
    bool picker_open = false;
};

// Calls paste_snippet from the picker and waits for its reply.
inline PasteAnswer paste_on_sim(SimShell& sim, App& app, std::int64_t id) {
    auto answered = std::make_shared<std::promise<PasteAnswer>>();
    auto future = answered->get_future();
    CommandCall call{"paste_snippet", {{"id", id}}, "picker", [&sim, answered](Result<Json> reply) {
                         answered->set_value({std::move(reply), sim.key_batches().size(), sim.has_window("picker")});
                     }};
    EXPECT_TRUE(run_on_event_loop_and_wait(sim, [&] { return dispatch_command(app, call); }));
    if (future.wait_for(std::chrono::seconds(10)) != std::future_status::ready) return {fail("<no reply>"), 0, false};
    return future.get();
}

// The picker opened over `target`, which then lost the front to the picker.
inline void open_picker_over(SimShell& sim, App& app, WindowHandle target, WindowHandle picker_in_front) {
    sim.set_foreground(target);
    run_on_event_loop_and_wait(sim, [&app] { show_picker(app); });
    ASSERT_TRUE(sim.has_window("picker"));
    sim.set_foreground(picker_in_front);
}

// Time from the latest clipboard write to the latest key batch.
inline SimClock::duration wait_before_keys(const SimShell& sim) {
    const auto batches = sim.key_batches();
    const auto writes = sim.records("set_clipboard_text");
    if (batches.empty() || writes.empty()) {
        ADD_FAILURE() << "no paste reached the desktop";
        return SimClock::duration::max();
    }
    return batches.back().at - writes.back().at;
}

}  // namespace quorvane::test
