#pragma once
#include <cstdint>

#include "result.h"

namespace quorvane {

// A fresh Content-Security-Policy nonce: 8 bytes from the operating system's
// random source read as an unsigned 64-bit number.
Result<std::uint64_t> random_nonce();

}  // namespace quorvane
