#pragma once
// The application handle: what every callback, command and task is given.
#include <chrono>
#include <optional>
#include <string>

#include "app_context.h"
#include "build_settings.h"
#include "refresh_interval.h"
#include "runtime.h"
#include "shell.h"
#include "state.h"

namespace quorvane {

struct App {
    Shell& shell;
    Runtime& runtime;
    AppState& state;
    // The snippet service; the sign-in page and the web application hang off it too.
    std::string service_base_url = std::string(SERVICE_BASE_URL);
    // Present once start-up has built it, before the shell runs.
    std::optional<AppContext> context{};
    // The refresh loop's sleep; tests shorten it.
    std::chrono::steady_clock::duration refresh_interval = REFRESH_INTERVAL;
};

}  // namespace quorvane
