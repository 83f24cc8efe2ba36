#pragma once
// The GTK event loop as the shell uses it: the thread that runs it, tasks
// posted to it from any thread, and its end with a status.
//
// Posted tasks always run. Before the loop runs they wait for it; once it has
// ended they run at once on the poster's thread, one at a time, so that a
// worker still finishing its task never waits for a loop that is gone.
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

namespace quorvane {

class GtkLoop {
public:
    // The calling thread becomes the loop's thread (the one that called gtk_init).
    void adopt_current_thread();
    bool on_loop() const { return thread_.load() == std::this_thread::get_id(); }

    void post(std::function<void()> task);
    // Runs the GTK main loop until end(); returns the status given to end().
    int run();
    // Ends the loop after the task in hand; the first status given stays.
    void end(int status);
    // An end was asked for: desktop events are no longer delivered.
    bool ending() const;

private:
    std::atomic<std::thread::id> thread_{};
    mutable std::mutex mutex_;  // the four fields below
    bool running_ = false;
    bool ending_ = false;
    bool finished_ = false;  // run() has returned; posts run at once
    int status_ = 0;
    std::mutex after_end_;  // serialises the tasks run once the loop has finished
};

}  // namespace quorvane
