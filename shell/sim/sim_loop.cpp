/*
 * Keeps one queue under one mutex and condition variable. run() marks the loop running and does
 * the start work, then takes items one at a time until end() sets ending_. finish() then runs what
 * is left. The queue and busy_ together tell wait_idle when nothing remains, and each change to
 * them notifies changed_ so that waiters re-check.
 */
#include "sim_loop.h"

#include <cstdio>
#include <exception>
#include <string>

#include "diagnostics.h"

namespace quorvane {
namespace {

}  // namespace

SimLoop::State SimLoop::state() const {
    std::lock_guard lock(mutex_);
    return state_;
}

int SimLoop::run(const std::function<std::optional<int>()>& start) {
    {
        std::lock_guard lock(mutex_);
        // A later call returns status_ as it stands, which is the first run's status once that run
        // has ended.
        if (state_ != State::NotStarted) return status_;
        thread_.store(std::this_thread::get_id());
        state_ = State::Running;
        busy_ = true;
        changed_.notify_all();
    }
    // The start work is run directly rather than queued, so it comes before anything posted before
    // run(). A status it returns ends the loop.
    Item first{[&] {
        if (auto status = start()) end(*status);
    }};
    run_item(first);
    for (;;) {
        Item item;
        {
            std::unique_lock lock(mutex_);
            busy_ = false;
            changed_.notify_all();
            // ending_ is tested before the queue, so items still queued at end() are left for
            // finish().
            changed_.wait(lock, [&] { return ending_ || !queue_.empty(); });
            if (ending_) break;
            item = std::move(queue_.front());
            queue_.pop_front();
            busy_ = true;
        }
        run_item(item);
    }
    finish();
    std::lock_guard lock(mutex_);
    return status_;
}

// A task that throws would end a real program on its event loop; here it ends the loop.
void SimLoop::run_item(Item& item) {
    try {
        item.work();
    } catch (const std::exception& e) {
        write_diagnostic(std::string("sim: work on the event loop threw: ") + e.what());
        end(101);
    } catch (...) {
        write_diagnostic("sim: work on the event loop threw");
        end(101);
    }
}

// Whoever still waits on a queued task gets it run; desktop events are dropped.
void SimLoop::finish() {
    std::deque<Item> left;
    {
        std::lock_guard lock(mutex_);
        state_ = State::Ended;
        // busy_ stays true while leftovers run, so wait_idle cannot report idle before they
        // finish.
        busy_ = true;
        left.swap(queue_);
    }
    // Leftover tasks run here before thread_ is cleared, so a call() made from one of them still
    // runs inline.
    for (auto& item : left)
        if (!item.event) run_item(item);
    thread_.store(std::thread::id{});
    std::lock_guard lock(mutex_);
    busy_ = false;
    changed_.notify_all();
}

void SimLoop::end(int status) {
    std::lock_guard lock(mutex_);
    // Only the first status is kept; later calls only wake the loop.
    if (!ending_) {
        ending_ = true;
        status_ = status;
    }
    changed_.notify_all();
}

void SimLoop::post(Work task) {
    {
        std::lock_guard lock(mutex_);
        if (state_ != State::Ended) {
            queue_.push_back({std::move(task), false});
            changed_.notify_all();
            return;
        }
    }
    // Once the loop has ended, the task runs at once on the caller's thread.
    task();
}

bool SimLoop::post_event(Work event) {
    std::lock_guard lock(mutex_);
    if (state_ == State::Ended) return false;
    queue_.push_back({std::move(event), true});
    changed_.notify_all();
    return true;
}

bool SimLoop::enqueue_if_running(Work& work) {
    std::lock_guard lock(mutex_);
    // Only while Running. Before run() or after the end, call() does the work itself on the
    // caller's thread.
    if (state_ != State::Running) return false;
    queue_.push_back({std::move(work), false});
    changed_.notify_all();
    return true;
}

bool SimLoop::wait_started(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return state_ != State::NotStarted; });
}

bool SimLoop::wait_idle(std::chrono::milliseconds timeout) {
    // A loop thread waiting for itself would never see busy_ go false, so it returns false at
    // once.
    if (on_loop()) return false;
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return queue_.empty() && !busy_; });
}

}  // namespace quorvane
