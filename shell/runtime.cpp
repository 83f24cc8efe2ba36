/*
 * Runs coroutine tasks on three Asio thread pools. An exception from a spawned task is written as
 * a diagnostic, and one from blocking work becomes a Result failure text through join_failure.
 */
#include "runtime.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include <asio/this_coro.hpp>

#include "diagnostics.h"

namespace quorvane {
namespace {

std::string describe(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown exception";
    }
}

}  // namespace

// A count of 0 is raised to 1, so every pool has at least one thread.
Runtime::Runtime(std::size_t workers, std::size_t blocking_threads, std::size_t network_threads)
    : workers_(std::max<std::size_t>(workers, 1)),
      blocking_(std::max<std::size_t>(blocking_threads, 1)),
      network_(std::max<std::size_t>(network_threads, 1)) {}

Runtime::~Runtime() { shutdown(); }

void Runtime::shutdown() {
    // Stop first, so that join does not wait for tasks that never end (the refresh loop).
    workers_.stop();
    blocking_.stop();
    network_.stop();
    workers_.join();
    blocking_.join();
    network_.join();
}

void Runtime::spawn(Task<void> task) {
    // The handler gets a null exception pointer when the task ended normally; only a non-null one
    // is described and written.
    asio::co_spawn(workers_, std::move(task), [](std::exception_ptr error) {
        if (error) write_diagnostic("task: " + describe(error));
    });
}

Task<void> Runtime::sleep(std::chrono::steady_clock::duration duration) {
    // The timer uses the sleeping task's own executor, so the task resumes on the pool it slept
    // on.
    asio::steady_timer timer(co_await asio::this_coro::executor, duration);
    co_await timer.async_wait(asio::use_awaitable);
}

asio::thread_pool::executor_type Runtime::worker_executor() { return workers_.get_executor(); }

std::string Runtime::join_failure(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return std::string("task panicked: ") + e.what();
    } catch (...) {
        return "task panicked";
    }
}

}  // namespace quorvane
