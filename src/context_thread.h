#pragma once
#include <cstddef>
#include <functional>

#include "app_context.h"

namespace quorvane {

inline constexpr std::size_t CONTEXT_THREAD_STACK_SIZE = 8 * 1024 * 1024;
inline constexpr const char* CONTEXT_THREAD_NAME = "app-context";

// Runs `build` on a thread of its own with an 8 MiB stack (the context is one
// large value) and waits for it. Ends the process with status 101 when the
// thread cannot be created or `build` ends by an exception.
AppContext build_app_context_on_thread(const std::function<AppContext()>& build);

}  // namespace quorvane
