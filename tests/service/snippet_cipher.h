#pragma once
// The service side of snippet encryption, written straight on OpenSSL so it
// checks the program's own crypto code instead of sharing it.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::standin {

using SnippetKey = std::array<std::uint8_t, 32>;

struct SealedContent {
    std::string cipher_b64;  // ciphertext then the 16-byte tag
    std::string iv_b64;      // the 12-byte nonce
};

std::string base64_encode(std::span<const std::uint8_t> bytes);
// Standard alphabet with padding; nullopt for anything else.
std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text);

std::vector<std::uint8_t> random_bytes(std::size_t n);

// PBKDF2-HMAC-SHA256, 200000 iterations; nullopt when the salt is not Base64.
std::optional<SnippetKey> derive_snippet_key(std::string_view password, std::string_view salt_b64);

// AES-256-GCM under a fresh random nonce, no associated data.
SealedContent seal_content(const SnippetKey& key, std::string_view plaintext);

}  // namespace quorvane::standin
