#include "runtime.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace quorvane {
namespace {

using namespace std::chrono_literals;

// Things that happened on the run time's threads, in the order they happened.
class Journal {
public:
    void add(std::string entry) {
        std::lock_guard lock(mutex_);
        entries_.push_back(std::move(entry));
        changed_.notify_all();
    }
    bool wait_for_count(std::size_t count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 10s, [&] { return entries_.size() >= count; });
    }
    std::vector<std::string> entries() {
        std::lock_guard lock(mutex_);
        return entries_;
    }
    std::ptrdiff_t position(const std::string& entry) {
        std::lock_guard lock(mutex_);
        return std::find(entries_.begin(), entries_.end(), entry) - entries_.begin();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> entries_;
};

// The two pools for blocking work, for promises that hold for both.
enum class Pool { Blocking, Network };

const Pool BOTH_POOLS[] = {Pool::Blocking, Pool::Network};

const char* pool_name(Pool pool) { return pool == Pool::Network ? "network" : "blocking"; }

template <class F>
Task<Result<std::invoke_result_t<F&>>> spawn_on(Runtime* runtime, Pool pool, F fn) {
    if (pool == Pool::Network) return runtime->spawn_network(std::move(fn));
    return runtime->spawn_blocking(std::move(fn));
}

// Coroutines take what they use as parameters: a lambda's captures would die
// with the lambda while its coroutine is still suspended.
Task<void> sleeper(Runtime* runtime, Journal* journal, std::string name) {
    journal->add(name + " start");
    co_await runtime->sleep(200ms);
    journal->add(name + " woke");
}

TEST(Runtime, SleepingTaskLeavesItsWorkerFree) {
    Runtime runtime(1, 1);
    Journal journal;
    runtime.spawn(sleeper(&runtime, &journal, "a"));
    runtime.spawn(sleeper(&runtime, &journal, "b"));
    ASSERT_TRUE(journal.wait_for_count(4)) << "both tasks should finish";
    // With one worker, b can start before a wakes only if a's sleep let go of the worker.
    EXPECT_LT(journal.position("b start"), journal.position("a woke"));
}

TEST(Runtime, SleepLastsAtLeastItsDuration) {
    Runtime runtime(1, 1);
    std::promise<std::chrono::steady_clock::duration> slept;
    auto measure = [](Runtime* rt, std::promise<std::chrono::steady_clock::duration>* out) -> Task<void> {
        const auto start = std::chrono::steady_clock::now();
        co_await rt->sleep(100ms);
        out->set_value(std::chrono::steady_clock::now() - start);
    };
    runtime.spawn(measure(&runtime, &slept));
    auto result = slept.get_future();
    ASSERT_EQ(result.wait_for(10s), std::future_status::ready);
    EXPECT_GE(result.get(), 100ms);
}

struct BlockingOutcome {
    Result<int> result;
    bool fn_on_worker = true;
    bool resumed_on_worker = false;
};

// The blocking function waits for a signal that only another task on the
// single worker can give: it gets it only if the wait does not hold that worker.
// GCC 12 destroys a lambda temporary twice when it is written inside a
// co_await expression and captures something with a destructor: name it first.
Task<void> wait_for_signal(Runtime* runtime, Pool pool, std::shared_future<void> signal,
                           std::shared_ptr<int> capture_probe, std::promise<BlockingOutcome>* out) {
    BlockingOutcome outcome;
    bool* fn_on_worker = &outcome.fn_on_worker;
    auto wait = [=] {
        *fn_on_worker = runtime->worker_executor().running_in_this_thread();
        return signal.wait_for(10s) == std::future_status::ready && *capture_probe == 7 ? 42 : -1;
    };
    outcome.result = co_await spawn_on(runtime, pool, std::move(wait));
    outcome.resumed_on_worker = runtime->worker_executor().running_in_this_thread();
    out->set_value(std::move(outcome));
}

Task<void> give_signal(std::promise<void>* signal) {
    signal->set_value();
    co_return;
}

TEST(Runtime, BlockingWorkRunsBesideTheWorkersAndResumesOnThem) {
    for (const Pool pool : BOTH_POOLS) {
        Runtime runtime(1, 2, 2);
        std::promise<void> signal;
        std::promise<BlockingOutcome> done;
        auto capture_probe = std::make_shared<int>(7);
        runtime.spawn(wait_for_signal(&runtime, pool, signal.get_future().share(), capture_probe, &done));
        runtime.spawn(give_signal(&signal));
        auto outcome_future = done.get_future();
        ASSERT_EQ(outcome_future.wait_for(20s), std::future_status::ready) << pool_name(pool);
        const auto outcome = outcome_future.get();
        ASSERT_TRUE(outcome.result.has_value()) << pool_name(pool) << ": " << outcome.result.error();
        EXPECT_EQ(*outcome.result, 42) << pool_name(pool);
        EXPECT_FALSE(outcome.fn_on_worker) << pool_name(pool);
        EXPECT_TRUE(outcome.resumed_on_worker) << pool_name(pool);
        // Every copy of the function is released once the task has ended, none twice.
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (capture_probe.use_count() > 1 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        EXPECT_EQ(capture_probe.use_count(), 1) << pool_name(pool);
    }
}

Task<void> run_blocking(Runtime* runtime, Pool pool, std::function<int()> fn, std::promise<Result<int>>* out) {
    out->set_value(co_await spawn_on(runtime, pool, std::move(fn)));
}

Task<void> run_blocking_void(Runtime* runtime, Pool pool, bool* ran, std::promise<Result<void>>* out) {
    auto mark = [ran] { *ran = true; };
    out->set_value(co_await spawn_on(runtime, pool, std::move(mark)));
}

TEST(Runtime, SpawnBlockingGivesTheResultOrAJoinFailure) {
    const struct {
        const char* name;
        std::function<int()> fn;
        Result<int> expected;
    } cases[] = {
        {"value", [] { return 7; }, 7},
        {"std exception", []() -> int { throw std::runtime_error("disk on fire"); },
         fail("task panicked: disk on fire")},
        {"other exception", []() -> int { throw 5; }, fail("task panicked")},
    };
    Runtime runtime;
    for (const Pool pool : BOTH_POOLS) {
        for (const auto& c : cases) {
            std::promise<Result<int>> done;
            runtime.spawn(run_blocking(&runtime, pool, c.fn, &done));
            auto result = done.get_future();
            ASSERT_EQ(result.wait_for(10s), std::future_status::ready) << pool_name(pool) << ": " << c.name;
            EXPECT_EQ(result.get(), c.expected) << pool_name(pool) << ": " << c.name;
        }

        bool ran = false;
        std::promise<Result<void>> done;
        runtime.spawn(run_blocking_void(&runtime, pool, &ran, &done));
        auto result = done.get_future();
        ASSERT_EQ(result.wait_for(10s), std::future_status::ready) << pool_name(pool);
        EXPECT_TRUE(result.get().has_value()) << pool_name(pool);
        EXPECT_TRUE(ran) << pool_name(pool);
    }
}

// Standard error into a file for a while, readable before it is restored.
class StderrToFile {
public:
    StderrToFile() {
        std::fflush(stderr);
        saved_ = ::dup(2);
        const int fd = ::mkstemp(path_.data());
        ::dup2(fd, 2);
        ::close(fd);
    }
    ~StderrToFile() {
        std::fflush(stderr);
        ::dup2(saved_, 2);
        ::close(saved_);
        std::remove(path_.c_str());
    }
    std::string text() const {
        std::ifstream file(path_);
        std::stringstream all;
        all << file.rdbuf();
        return all.str();
    }

private:
    std::string path_ = "/tmp/quorvane-stderr-XXXXXX";
    int saved_ = -1;
};

Task<void> throw_std() {
    throw std::runtime_error("kaput");
    co_return;
}

Task<void> throw_other() {
    throw 42;
    co_return;
}

Task<void> after_sleep(Runtime* runtime, std::promise<void>* done) {
    co_await runtime->sleep(10ms);
    done->set_value();
}

TEST(Runtime, ExceptionEndsOnlyItsTaskWithOneLine) {
    StderrToFile captured;
    Runtime runtime(1, 1);
    runtime.spawn(throw_std());
    runtime.spawn(throw_other());
    std::promise<void> later;
    runtime.spawn(after_sleep(&runtime, &later));
    ASSERT_EQ(later.get_future().wait_for(10s), std::future_status::ready) << "the worker should live on";

    const std::string expected_lines[] = {"task: kaput\n", "task: unknown exception\n"};
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    std::string text;
    do {
        text = captured.text();
        if (text.size() >= expected_lines[0].size() + expected_lines[1].size()) break;
        std::this_thread::sleep_for(10ms);
    } while (std::chrono::steady_clock::now() < deadline);
    EXPECT_TRUE(text == expected_lines[0] + expected_lines[1] || text == expected_lines[1] + expected_lines[0])
        << text;
}

Task<void> sleep_for_an_hour(Runtime* runtime, std::promise<void>* started) {
    started->set_value();
    co_await runtime->sleep(std::chrono::hours(1));
}

TEST(Runtime, DestructionDoesNotWaitForSleepingTasks) {
    const auto start = std::chrono::steady_clock::now();
    {
        Runtime runtime;
        std::promise<void> started;
        runtime.spawn(sleep_for_an_hour(&runtime, &started));
        ASSERT_EQ(started.get_future().wait_for(10s), std::future_status::ready);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, 60s);
}

Task<void> block_then_note(Runtime* runtime, Pool pool, Journal* journal) {
    auto work = [journal] {
        journal->add("blocking start");
        std::this_thread::sleep_for(300ms);
        journal->add("blocking done");
    };
    (void)co_await spawn_on(runtime, pool, std::move(work));
    journal->add("resumed");
}

// What tasks are handed may go right after shutdown(): nothing of theirs runs
// later, and a blocking function already running has ended by then.
TEST(Runtime, ShutdownWaitsForRunningBlockingWorkAndResumesNothing) {
    for (const Pool pool : BOTH_POOLS) {
        Runtime runtime;
        Journal journal;
        runtime.spawn(block_then_note(&runtime, pool, &journal));
        ASSERT_TRUE(journal.wait_for_count(1)) << pool_name(pool);
        runtime.shutdown();
        const std::vector<std::string> ran{"blocking start", "blocking done"};
        EXPECT_EQ(journal.entries(), ran) << pool_name(pool);
        std::this_thread::sleep_for(100ms);
        EXPECT_EQ(journal.entries(), ran) << pool_name(pool);
        runtime.shutdown();
    }
}

// Network jobs that hold every network thread, with more queued behind them,
// leave the blocking pool free: a stalled service cannot hold up a paste.
Task<void> hold_network(Runtime* runtime, std::shared_future<void> release, Journal* journal) {
    auto hold = [release, journal] {
        journal->add("network holds");
        return release.wait_for(10s) == std::future_status::ready;
    };
    (void)co_await runtime->spawn_network(std::move(hold));
    journal->add("network done");
}

Task<void> note_blocking(Runtime* runtime, Journal* journal) {
    auto note = [journal] { journal->add("blocking ran"); };
    (void)co_await runtime->spawn_blocking(std::move(note));
}

TEST(Runtime, NetworkJobsNeverOccupyTheBlockingPool) {
    // Declared before the run time, which waits for the held jobs at its end.
    Journal journal;
    std::promise<void> release;
    const auto released = release.get_future().share();
    Runtime runtime(1, 1, 1);
    for (int i = 0; i < 3; ++i) runtime.spawn(hold_network(&runtime, released, &journal));
    ASSERT_TRUE(journal.wait_for_count(1));
    runtime.spawn(note_blocking(&runtime, &journal));
    ASSERT_TRUE(journal.wait_for_count(2));
    // Two network jobs wait their turn while the blocking one has run.
    EXPECT_EQ(journal.entries(), (std::vector<std::string>{"network holds", "blocking ran"}));

    release.set_value();
    // Three holds and three ends after the one blocking note.
    ASSERT_TRUE(journal.wait_for_count(7));
    const auto entries = journal.entries();
    EXPECT_EQ(std::count(entries.begin(), entries.end(), "network done"), 3);
}

}  // namespace
}  // namespace quorvane
