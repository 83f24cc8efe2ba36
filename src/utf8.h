#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "result.h"

namespace quorvane {

// Checks that `bytes` is well-formed UTF-8 (RFC 3629: shortest form only, no
// surrogates, nothing above U+10FFFF). On failure the text describes the first
// fault:
//   "invalid utf-8 sequence of {n} bytes from index {i}"  where n is how many
//       bytes to skip: 1 for a bad lead byte, else 1 + the continuation bytes
//       that were still acceptable before the one that failed;
//   "incomplete utf-8 byte sequence from index {i}"  when the input ends
//       inside a sequence that was valid so far.
Result<void> validate_utf8(std::span<const std::uint8_t> bytes);
Result<void> validate_utf8(std::string_view text);

}  // namespace quorvane
