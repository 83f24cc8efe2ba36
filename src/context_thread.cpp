/*
 * Runs the context builder on a pthread of its own with a fixed stack size and blocks until it
 * ends. The builder's result, or the text of the exception it threw, comes back in a job record on
 * the caller's stack. The thread writes the record, and the caller reads it only after the join. A
 * failure to create or join the thread, or an exception from the builder, ends the process through
 * fatal_stop.
 */
#include "context_thread.h"

#include <pthread.h>

#include <exception>
#include <optional>
#include <string>
#include <system_error>

#include "fatal.h"

namespace quorvane {
namespace {

struct ContextJob {
    const std::function<AppContext()>* build;
    std::optional<AppContext> context;
    std::optional<std::string> panic;  // what ended the thread, when it ended by an exception
};

void* run_context_job(void* arg) {
    auto& job = *static_cast<ContextJob*>(arg);
    (void)pthread_setname_np(pthread_self(), CONTEXT_THREAD_NAME);
    try {
        job.context.emplace((*job.build)());
    } catch (const std::exception& error) {
        job.panic = error.what();
    } catch (...) {
        job.panic = "unknown exception";
    }
    return nullptr;
}

std::string os_error(int code) {
    return std::generic_category().message(code) + " (os error " + std::to_string(code) + ")";
}

}  // namespace

AppContext build_app_context_on_thread(const std::function<AppContext()>& build) {
    ContextJob job{&build, std::nullopt, std::nullopt};

    pthread_attr_t attributes;
    int rc = pthread_attr_init(&attributes);
    // Each step runs only when the previous one returned 0, so rc holds the first failing code.
    // The attributes are destroyed in every case once creation has been tried.
    if (rc == 0) rc = pthread_attr_setstacksize(&attributes, CONTEXT_THREAD_STACK_SIZE);
    pthread_t thread{};
    if (rc == 0) rc = pthread_create(&thread, &attributes, run_context_job, &job);
    pthread_attr_destroy(&attributes);
    if (rc != 0) fatal_stop("unable to create thread with 8MiB stack", os_error(rc));

    if (const int joined = pthread_join(thread, nullptr); joined != 0) {
        fatal_stop("failed to join the thread creating the generated application context", os_error(joined));
    }
    if (job.panic) fatal_stop("the thread creating the generated application context panicked", *job.panic);
    // Reaching this point means the builder returned normally, so context holds a value.
    return std::move(*job.context);
}

}  // namespace quorvane
