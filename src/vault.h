#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "result.h"

namespace quorvane {

using VaultKey = std::array<std::uint8_t, 32>;

inline constexpr std::uint32_t PBKDF2_ITERATIONS = 200'000;

// PBKDF2-HMAC-SHA256 over the password's bytes and the Base64-decoded salt.
// Fails only with "invalid salt base64: {}".
Result<VaultKey> derive_vault_key(std::string_view password, std::string_view salt_b64);

// AES-256-GCM: `cipher` is the ciphertext followed by the 16-byte tag, no
// associated data. Errors: "IV must be 12 bytes, got {}", "decryption failed",
// "utf-8 decode error: {}".
Result<std::string> decrypt_snippet(const VaultKey& key, std::span<const std::uint8_t> cipher,
                                    std::span<const std::uint8_t> iv);

}  // namespace quorvane
