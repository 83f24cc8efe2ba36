#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace quorvane {

// Standard Base64 (RFC 4648 section 4) with "=" padding.
std::string base64_encode(std::span<const std::uint8_t> bytes);

// Strict, canonical decoding: only the standard alphabet, padding required so
// the length is a multiple of four, "=" only as padding at the end, and zero
// unused bits in the last data character. Nothing is skipped (no white space).
// The error text describes the fault; no caller depends on its wording.
Result<std::vector<std::uint8_t>> base64_decode(std::string_view text);

}  // namespace quorvane
