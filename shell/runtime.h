#pragma once
// The asynchronous run time: detached tasks (C++ coroutines on standalone Asio)
// on a small worker pool, steady-timer sleeps, and two pools for blocking
// work whose end a task awaits, kept apart by kind: a stalled service holds
// only the network pool, never the threads that a paste waits for.
#include <chrono>
#include <cstddef>
#include <exception>
#include <memory>
#include <string>
#include <type_traits>

#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/steady_timer.hpp>
#include <asio/thread_pool.hpp>
#include <asio/use_awaitable.hpp>

#include "result.h"

namespace quorvane {

// Writing tasks: GCC 12 destroys an aggregate temporary (a lambda closure, a
// braced struct) twice when it is made inside the full-expression of a
// co_await. Name such a value in a statement of its own and move it in:
//     auto work = [text] { ... };
//     co_await runtime.spawn_blocking(std::move(work));
template <class T = void>
using Task = asio::awaitable<T>;

class Runtime {
public:
    explicit Runtime(std::size_t workers = 2, std::size_t blocking_threads = 4, std::size_t network_threads = 4);
    ~Runtime();  // calls shutdown()
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // Stops every pool and joins their threads: a blocking function still
    // running is waited for, tasks not yet resumed are dropped. Whatever the
    // tasks were handed by reference must outlive this call. Calling it again
    // does nothing.
    void shutdown();

    // Starts a detached task on the worker pool. An exception escaping it ends
    // that task only and is written as one line to standard error.
    void spawn(Task<void> task);

    // Suspends the calling task for `duration` on a steady timer.
    Task<void> sleep(std::chrono::steady_clock::duration duration);

    // Runs `fn` on the blocking pool and resumes the task when it has ended:
    // its result, or a join-failure text when it ended by an exception. For
    // the short waits of input, clipboard and window work.
    template <class F>
    Task<Result<std::invoke_result_t<F&>>> spawn_blocking(F fn) {
        return run_on(blocking_, std::move(fn));
    }

    // As spawn_blocking, on the network pool: for transfers, which may last a
    // request's whole time-out. Beyond its threads, transfers queue there.
    template <class F>
    Task<Result<std::invoke_result_t<F&>>> spawn_network(F fn) {
        return run_on(network_, std::move(fn));
    }

    asio::thread_pool::executor_type worker_executor();

private:
    template <class F>
    static Task<Result<std::invoke_result_t<F&>>> run_on(asio::thread_pool& pool, F fn);
    static std::string join_failure(std::exception_ptr error);
    asio::thread_pool workers_;
    asio::thread_pool blocking_;
    asio::thread_pool network_;
};

// Shuts the run time down when it goes out of scope. Declared after whatever
// the tasks are handed by reference, it ends the tasks before those go.
class TasksEndHere {
public:
    explicit TasksEndHere(Runtime& runtime) : runtime_(runtime) {}
    ~TasksEndHere() { runtime_.shutdown(); }
    TasksEndHere(const TasksEndHere&) = delete;
    TasksEndHere& operator=(const TasksEndHere&) = delete;

private:
    Runtime& runtime_;
};

template <class F>
Task<Result<std::invoke_result_t<F&>>> Runtime::run_on(asio::thread_pool& pool, F fn) {
    using R = std::invoke_result_t<F&>;
    auto body = [fn = std::move(fn)]() mutable -> Task<Result<R>> {
        try {
            if constexpr (std::is_void_v<R>) {
                fn();
                co_return Result<R>{};
            } else {
                co_return Result<R>(fn());
            }
        } catch (...) {
            co_return fail(join_failure(std::current_exception()));
        }
    };
    co_return co_await asio::co_spawn(pool, std::move(body), asio::use_awaitable);
}

}  // namespace quorvane
