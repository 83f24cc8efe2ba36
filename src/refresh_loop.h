#pragma once
#include <chrono>

#include "app.h"
#include "runtime.h"

namespace quorvane {

inline constexpr std::chrono::seconds REFRESH_INTERVAL{30};

// Starts the background loop unless one runs (compare-and-set of the flag).
void start_refresh_loop(App& app);
Task<void> refresh_loop(App& app);

}  // namespace quorvane
