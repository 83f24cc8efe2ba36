#pragma once
#include <cstdint>

namespace quorvane {

// A desktop window as the program sees it: an opaque number from the shell, 0 for none.
using WindowHandle = std::uint64_t;

}  // namespace quorvane
