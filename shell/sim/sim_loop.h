#pragma once
// The simulated desktop's event loop: one queue of work run by the thread that
// called run(). Two kinds of work go through it: posted tasks, which always run
// (once the loop has ended, at once on the poster's thread, so that nobody
// waits for a loop that is gone), and desktop events, which are dropped once
// the loop has ended, as the process would have gone with it.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>

namespace quorvane {

class SimLoop {
public:
    enum class State { NotStarted, Running, Ended };
    using Work = std::function<void()>;

    // Runs the loop on the calling thread: `start` first, whose status ends the
    // loop at once, then queued work until end() is called. Returns the status.
    // A loop runs once; later calls return the first run's status.
    int run(const std::function<std::optional<int>()>& start);
    // Ends the loop after the work in hand; the first status given stays.
    void end(int status);

    // Queued; before run() it waits for the loop, after the end it runs at once here.
    void post(Work task);
    // Queued; false when the loop has ended and the event was dropped.
    bool post_event(Work event);
    // Runs `fn` on the loop and waits for its result: at once for a caller on
    // the loop, and at once on the caller while no loop runs.
    template <class F>
    auto call(F&& fn) -> std::invoke_result_t<F&>;

    // Waits until run() has begun (or the loop has ended); false on time-out.
    bool wait_started(std::chrono::milliseconds timeout);

    bool on_loop() const { return thread_.load() == std::this_thread::get_id(); }
    State state() const;
    std::thread::id thread() const { return thread_.load(); }
    // True once nothing is queued and no work is running; false on time-out,
    // and at once on the loop's own thread, which cannot wait for itself.
    bool wait_idle(std::chrono::milliseconds timeout);

private:
    struct Item {
        Work work;
        bool event = false;
    };
    bool enqueue_if_running(Work& work);
    void run_item(Item& item);
    void finish();

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Item> queue_;
    State state_ = State::NotStarted;
    bool busy_ = false;
    bool ending_ = false;
    int status_ = 0;
    std::atomic<std::thread::id> thread_{};
};

template <class F>
auto SimLoop::call(F&& fn) -> std::invoke_result_t<F&> {
    using R = std::invoke_result_t<F&>;
    if (on_loop()) return fn();
    auto job = std::make_shared<std::packaged_task<R()>>([&fn]() -> R { return fn(); });
    auto result = job->get_future();
    Work work = [job] { (*job)(); };
    if (!enqueue_if_running(work)) return fn();
    return result.get();
}

}  // namespace quorvane
