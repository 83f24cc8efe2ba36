#include "pbkdf2.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>

// SHA256_Init/Update/Final/Transform are deprecated in OpenSSL 3 in favour of
// EVP, but EVP offers no way to run the bare compression function from a given
// state. That is what makes the iteration loop two compressions and nothing
// else (the EVP route costs two to four times as much per iteration), and the
// low-level function still picks the CPU's SHA instructions.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <openssl/sha.h>

namespace quorvane {
namespace {

using State = std::array<std::uint32_t, 8>;
using Block = std::array<std::uint8_t, 64>;

constexpr std::size_t DIGEST = 32;

void store_be(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}

void store_state(std::uint8_t* p, const State& s) {
    for (std::size_t k = 0; k < 8; ++k) store_be(p + 4 * k, s[k]);
}

// Between a native word and its big-endian memory form, both ways.
[[gnu::always_inline]] inline std::uint32_t to_be(std::uint32_t v) {
    if constexpr (std::endian::native == std::endian::little) return __builtin_bswap32(v);
    return v;
}

struct Hmac {
    SHA256_CTX inner;  // after the key XOR ipad block
    SHA256_CTX outer;  // after the key XOR opad block

    explicit Hmac(std::span<const std::uint8_t> password) {
        Block key{};
        if (password.size() > key.size()) {
            SHA256(password.data(), password.size(), key.data());
        } else if (!password.empty()) {
            std::memcpy(key.data(), password.data(), password.size());
        }
        Block pad;
        for (std::size_t k = 0; k < pad.size(); ++k) pad[k] = key[k] ^ 0x36;
        SHA256_Init(&inner);
        SHA256_Update(&inner, pad.data(), pad.size());
        for (std::size_t k = 0; k < pad.size(); ++k) pad[k] = key[k] ^ 0x5c;
        SHA256_Init(&outer);
        SHA256_Update(&outer, pad.data(), pad.size());
        OPENSSL_cleanse(key.data(), key.size());
        OPENSSL_cleanse(pad.data(), pad.size());
    }
    ~Hmac() {
        OPENSSL_cleanse(&inner, sizeof inner);
        OPENSSL_cleanse(&outer, sizeof outer);
    }
    Hmac(const Hmac&) = delete;
    Hmac& operator=(const Hmac&) = delete;
};

// T_i = U_1 ^ U_2 ^ ... ^ U_c with U_1 = PRF(P, S || INT(i)).
State derive_block(const Hmac& hmac, std::span<const std::uint8_t> salt, std::uint32_t index,
                   std::uint32_t iterations) {
    std::uint8_t be_index[4];
    store_be(be_index, index);
    std::uint8_t digest[DIGEST];

    SHA256_CTX ctx = hmac.inner;
    SHA256_Update(&ctx, salt.data(), salt.size());
    SHA256_Update(&ctx, be_index, sizeof be_index);
    SHA256_Final(digest, &ctx);
    ctx = hmac.outer;
    SHA256_Update(&ctx, digest, sizeof digest);
    SHA256_Final(digest, &ctx);

    // The padded one-block message each iteration hashes: a 32-byte digest
    // after the 64-byte key block. Held as words so a digest goes in with one
    // byte swap per word; the compression reads it as bytes, which aliasing
    // allows.
    std::uint32_t block[16] = {};
    std::memcpy(block, digest, DIGEST);
    block[8] = to_be(0x8000'0000);
    block[15] = to_be((64 + DIGEST) * 8);
    const auto* block_bytes = reinterpret_cast<const unsigned char*>(block);

    State t;
    for (std::size_t k = 0; k < 8; ++k) t[k] = to_be(block[k]);

    // Plain statements on plain arrays: this loop runs 200,000 times per key
    // and should stay cheap in unoptimised builds too.
    std::uint32_t inner[8], outer[8];
    std::memcpy(inner, hmac.inner.h, sizeof inner);
    std::memcpy(outer, hmac.outer.h, sizeof outer);
    std::uint32_t* h = ctx.h;
    for (std::uint32_t n = 1; n < iterations; ++n) {
        std::memcpy(h, inner, sizeof inner);
        SHA256_Transform(&ctx, block_bytes);
        for (std::size_t k = 0; k < 8; ++k) block[k] = to_be(h[k]);
        std::memcpy(h, outer, sizeof outer);
        SHA256_Transform(&ctx, block_bytes);
        for (std::size_t k = 0; k < 8; ++k) {
            t[k] ^= h[k];
            block[k] = to_be(h[k]);
        }
    }
    OPENSSL_cleanse(&ctx, sizeof ctx);
    OPENSSL_cleanse(block, sizeof block);
    OPENSSL_cleanse(digest, sizeof digest);
    OPENSSL_cleanse(inner, sizeof inner);
    OPENSSL_cleanse(outer, sizeof outer);
    return t;
}

}  // namespace

void pbkdf2_hmac_sha256(std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt,
                        std::uint32_t iterations, std::span<std::uint8_t> out) {
    const Hmac hmac(password);
    std::uint8_t bytes[DIGEST];
    for (std::uint32_t index = 1; !out.empty(); ++index) {
        State t = derive_block(hmac, salt, index, iterations);
        store_state(bytes, t);
        const std::size_t n = std::min(out.size(), DIGEST);
        std::memcpy(out.data(), bytes, n);
        out = out.subspan(n);
        OPENSSL_cleanse(t.data(), sizeof t);
    }
    OPENSSL_cleanse(bytes, sizeof bytes);
}

}  // namespace quorvane

#pragma GCC diagnostic pop
