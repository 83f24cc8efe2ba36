#pragma once
#include <chrono>

namespace quorvane {

// The background refresh loop's sleep before each refresh.
inline constexpr std::chrono::seconds REFRESH_INTERVAL{30};

}  // namespace quorvane
