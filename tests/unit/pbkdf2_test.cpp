/*
 * Checks pbkdf2_hmac_sha256 against the Wycheproof PBKDF2-HMAC-SHA256 vectors and against
 * OpenSSL's PKCS5_PBKDF2_HMAC with SHA-256. derive produces the result under test and
 * openssl_pbkdf2 the reference. Random inputs and a grid of boundary lengths cover the block edges
 * where HMAC key handling and SHA-256 padding change.
 */
#include "pbkdf2.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <random>

#include "crypto_test_support.h"

namespace quorvane {
namespace {

using test::Bytes;
using test::from_hex;
using test::to_hex;

// The size of the output buffer is the derived key length: pbkdf2_hmac_sha256 fills all of out.
Bytes derive(const Bytes& password, const Bytes& salt, std::uint32_t iterations, std::size_t length) {
    Bytes out(length);
    pbkdf2_hmac_sha256(password, salt, iterations, out);
    return out;
}

Bytes openssl_pbkdf2(const Bytes& password, const Bytes& salt, int iterations, std::size_t length) {
    Bytes out(length);
    // Sizes and the iteration count are narrowed to int; the tests here stay far below INT_MAX.
    const int ok = PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(password.data()), static_cast<int>(password.size()),
                                     salt.data(), static_cast<int>(salt.size()), iterations, EVP_sha256(),
                                     static_cast<int>(length), out.data());
    // PKCS5_PBKDF2_HMAC returns 1 on success.
    EXPECT_EQ(ok, 1);
    return out;
}

TEST(Pbkdf2, WycheproofVectors) {
    const auto doc = test::read_json("wycheproof/pbkdf2_hmacsha256_test.json");
    std::size_t checked = 0;
    for (const auto& group : doc.at("testGroups")) {
        for (const auto& t : group.at("tests")) {
            SCOPED_TRACE("tcId " + std::to_string(t.at("tcId").get<int>()));
            // Every case in this file is "valid"; an unexpected verdict must not pass silently.
            ASSERT_EQ(t.at("result").get<std::string>(), "valid");
            const auto dk = derive(from_hex(t.at("password").get<std::string>()),
                                   from_hex(t.at("salt").get<std::string>()),
                                   t.at("iterationCount").get<std::uint32_t>(), t.at("dkLen").get<std::size_t>());
            EXPECT_EQ(to_hex(dk), t.at("dk").get<std::string>());
            ++checked;
        }
    }
    // Catches groups or tests that were skipped, since every case increments checked.
    EXPECT_EQ(checked, doc.at("numberOfTests").get<std::size_t>());
}

// Random passwords around the 64-byte HMAC block size (longer ones are hashed
// first), salts around the point where salt plus block index spills into a
// second SHA-256 block, and outputs spanning several blocks with a partial last.
TEST(Pbkdf2, MatchesOpenSslOnRandomInputs) {
    // A fixed seed makes every run draw the same inputs, so a failure printed by SCOPED_TRACE can
    // be reproduced.
    std::mt19937 rng(20240611);
    auto uniform = [&](std::size_t lo, std::size_t hi) {
        return std::uniform_int_distribution<std::size_t>(lo, hi)(rng);
    };
    for (int round = 0; round < 300; ++round) {
        Bytes password(uniform(0, 200));
        Bytes salt(uniform(0, 64));
        for (auto& b : password) b = static_cast<std::uint8_t>(rng());
        for (auto& b : salt) b = static_cast<std::uint8_t>(rng());
        const auto iterations = static_cast<std::uint32_t>(uniform(1, 2000));
        // Up to 100 bytes spans four 32-byte SHA-256 blocks, the last partial: 100 = 3 × 32 + 4.
        const std::size_t length = uniform(1, 100);
        SCOPED_TRACE("password " + to_hex(password) + " salt " + to_hex(salt) + " iterations " +
                     std::to_string(iterations) + " length " + std::to_string(length));
        ASSERT_EQ(derive(password, salt, iterations, length),
                  openssl_pbkdf2(password, salt, static_cast<int>(iterations), length));
    }
}

TEST(Pbkdf2, BoundaryPasswordAndSaltLengths) {
    // 63, 64 and 65 sit around the 64-byte HMAC block, and 128 is long enough to be hashed into a
    // key first.
    for (std::size_t plen : {0u, 1u, 63u, 64u, 65u, 128u}) {
        // The salt plus a 4-byte block index fills one SHA-256 block after the 64-byte key block
        // only while padding's 9 bytes still fit: 51 + 4 = 55 fits, 52 + 4 = 56 spills into a
        // second block.
        for (std::size_t slen : {0u, 51u, 52u, 55u, 56u, 64u}) {
            const Bytes password(plen, 0xA5);
            const Bytes salt(slen, 0x3C);
            // 64 output bytes are two full SHA-256 blocks, so the second block index is used too.
            EXPECT_EQ(derive(password, salt, 3, 64), openssl_pbkdf2(password, salt, 3, 64))
                << "password " << plen << " salt " << slen;
        }
    }
}

}  // namespace
}  // namespace quorvane
