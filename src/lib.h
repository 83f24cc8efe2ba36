#pragma once
// Start-up: the shared state, the shell's facilities and callbacks, the
// application context, then the event loop for the rest of the run.
#include <chrono>
#include <functional>
#include <string>

#include "app.h"
#include "app_context.h"
#include "build_settings.h"
#include "config.h"
#include "embedded_pages.h"
#include "http_client.h"
#include "refresh_interval.h"
#include "shell.h"

namespace quorvane {

struct StartOptions {
    std::string service_base_url = std::string(SERVICE_BASE_URL);
    HttpClientOptions http_client{};
    std::function<AppContext()> build_context = [] { return build_app_context(EMBEDDED_PAGES); };
    std::chrono::steady_clock::duration refresh_interval = REFRESH_INTERVAL;
};

// The whole wiring on `shell`: returns the exit status of the request that
// ended the event loop, or 0 when another instance took this process's
// arguments. The state and the run time live inside; the run time is stopped
// and joined before the state goes. A fatal start-up failure ends the process
// with status 101.
int run_app(Shell& shell, StartOptions options = {});

// The process's start-up on the desktop's shell; exits with the loop's status.
[[noreturn]] void run(Shell& desktop_shell);

// Run events: an exit request without a status (the last window closed) is
// prevented, one with a status goes ahead and aborts the HTTPS client's
// transfers; menu events belong to the tray.
void handle_run_event(App& app, RunEvent& event);

}  // namespace quorvane
