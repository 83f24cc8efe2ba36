#pragma once
#include <chrono>

#include "app.h"
#include "refresh_interval.h"
#include "runtime.h"

namespace quorvane {

// Starts the background loop unless one runs (compare-and-set of the flag).
void start_refresh_loop(App& app);
Task<void> refresh_loop(App& app);

}  // namespace quorvane
