#include "gtk_loop.h"

#include <gtk/gtk.h>

namespace quorvane {
namespace {

gboolean run_task(gpointer data) {
    (*static_cast<std::function<void()>*>(data))();
    return G_SOURCE_REMOVE;
}

void free_task(gpointer data) { delete static_cast<std::function<void()>*>(data); }

gboolean quit_main(gpointer) {
    if (gtk_main_level() > 0) gtk_main_quit();
    return G_SOURCE_REMOVE;
}

// Always queued, also from the loop's own thread (g_main_context_invoke would
// run the task at once there, inside the caller's locks).
void queue_on_default_context(GSourceFunc fn, gpointer data, GDestroyNotify destroy) {
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(source, fn, data, destroy);
    g_source_attach(source, nullptr);
    g_source_unref(source);
}

void run_pending() {
    while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
}

}  // namespace

void GtkLoop::adopt_current_thread() { thread_.store(std::this_thread::get_id()); }

void GtkLoop::post(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        if (!finished_) {
            // The default context belongs to the loop's thread; it runs the task when it iterates.
            queue_on_default_context(run_task, new std::function<void()>(std::move(task)), free_task);
            return;
        }
    }
    std::lock_guard serial(after_end_);
    task();
}

int GtkLoop::run() {
    {
        std::lock_guard lock(mutex_);
        if (!ending_) running_ = true;
    }
    if (running_) gtk_main();
    // What was posted before the end still runs here, on the loop's thread.
    run_pending();
    {
        std::lock_guard lock(mutex_);
        running_ = false;
        finished_ = true;
    }
    std::lock_guard serial(after_end_);
    run_pending();
    std::lock_guard lock(mutex_);
    return status_;
}

void GtkLoop::end(int status) {
    std::lock_guard lock(mutex_);
    if (ending_) return;
    ending_ = true;
    status_ = status;
    // gtk_main_quit belongs to the loop's thread.
    if (running_) queue_on_default_context(quit_main, nullptr, nullptr);
}

bool GtkLoop::ending() const {
    std::lock_guard lock(mutex_);
    return ending_;
}

}  // namespace quorvane
