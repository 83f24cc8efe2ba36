#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "result.h"

namespace quorvane {

// Decompresses a complete Brotli stream (RFC 7932). Truncated, damaged or
// over-long input (bytes after the end of the stream) is an error.
Result<std::string> brotli_decompress(std::span<const std::uint8_t> compressed);

}  // namespace quorvane
