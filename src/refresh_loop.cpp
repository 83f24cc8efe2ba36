#include "refresh_loop.h"

#include "refresh_task.h"
#include "session.h"
#include "tray.h"

namespace quorvane {

void start_refresh_loop(App& app) {
    bool running = false;
    if (!app.state.refresh_loop_running.compare_exchange_strong(running, true)) return;
    app.runtime.spawn(refresh_loop(app));
}

// Ends only when it wakes to a cleared flag or its refresh finds the token
// expired; every other error waits for the next round.
Task<void> refresh_loop(App& app) {
    for (;;) {
        co_await app.runtime.sleep(app.refresh_interval);
        if (!app.state.refresh_loop_running.load()) co_return;
        const auto refreshed = co_await refresh_snippets(app);
        if (!refreshed && refreshed.error() == "token_expired") {
            end_session(app, SnippetList::Keep);
            co_return;
        }
        rebuild_tray_menu(app);
    }
}

}  // namespace quorvane
