#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "gtk_loop.h"

namespace quorvane {
namespace {

// GTK's main loop runs without a display; nothing here opens one.

TEST(GtkLoop, ATaskPostedFromTheLoopRunsAfterTheTaskInHandNotInsideIt) {
    GtkLoop loop;
    loop.adopt_current_thread();
    std::vector<int> order;
    loop.post([&] {
        order.push_back(1);
        // Posting from the loop's own thread while a task runs once ran the
        // new task at once, inside the poster's locks, and hung the program.
        loop.post([&] {
            order.push_back(3);
            loop.end(7);
        });
        order.push_back(2);
    });
    EXPECT_EQ(loop.run(), 7);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(GtkLoop, TasksFromOtherThreadsRunOnTheLoopAndStillRunAfterTheEnd) {
    GtkLoop loop;
    loop.adopt_current_thread();
    const auto loop_thread = std::this_thread::get_id();
    std::thread::id ran_on;
    std::thread poster([&] {
        loop.post([&] { ran_on = std::this_thread::get_id(); });
        loop.post([&] { loop.end(3); });
        // Posted after the end was asked for, before the loop has finished: it still runs.
        loop.post([] {});
    });
    EXPECT_EQ(loop.run(), 3);
    poster.join();
    EXPECT_EQ(ran_on, loop_thread);
    EXPECT_TRUE(loop.ending());

    // Once the loop has finished, a task runs at once on the poster's thread.
    std::thread::id late_on;
    std::thread late([&] { loop.post([&] { late_on = std::this_thread::get_id(); }); });
    const auto late_thread = late.get_id();
    late.join();
    EXPECT_EQ(late_on, late_thread);
}

TEST(GtkLoop, TheFirstStatusGivenStays) {
    GtkLoop loop;
    loop.adopt_current_thread();
    loop.post([&] {
        loop.end(5);
        loop.end(9);
    });
    EXPECT_EQ(loop.run(), 5);
}

}  // namespace
}  // namespace quorvane
