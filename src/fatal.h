#pragma once
#include <string_view>

namespace quorvane {

inline constexpr int FATAL_EXIT_STATUS = 101;

// Ends the process at once: writes the message (and, when given, ": " and the
// underlying error's text) as one line to standard error, exits with status 101.
[[noreturn]] void fatal_stop(std::string_view message, std::string_view cause = {});

}  // namespace quorvane
