#pragma once
#include <cstdint>
#include <span>

namespace quorvane {

// PBKDF2 (RFC 8018 section 5.2) with HMAC-SHA-256 as the PRF. Fills all of
// `out` (any length; 32 bytes per block). `iterations` must be at least 1.
// Each iteration costs two SHA-256 compressions and allocates nothing.
void pbkdf2_hmac_sha256(std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt,
                        std::uint32_t iterations, std::span<std::uint8_t> out);

}  // namespace quorvane
