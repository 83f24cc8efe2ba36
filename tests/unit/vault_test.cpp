/*
 * Tests derive_vault_key and decrypt_snippet against references computed outside them: OpenSSL's
 * own PBKDF2, the Wycheproof AES-GCM JSON vectors, the NIST CAVP GCM decrypt responses, and
 * ciphertexts sealed here with OpenSSL's AES-256-GCM. Vectors are filtered to the only shape
 * decrypt_snippet is fed here: a 256-bit key, a 96-bit IV, a 128-bit tag and no associated data.
 * The tag is appended to the ciphertext before each call, because decrypt_snippet takes both as
 * one buffer. A plaintext that authenticates is checked through expect_plaintext, which uses
 * validate_utf8 to decide whether it must come back as text or as a UTF-8 error.
 */
#include "vault.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <fstream>
#include <map>
#include <memory>

#include "crypto_test_support.h"
#include "utf8.h"

namespace quorvane {
namespace {

using test::Bytes;
using test::from_hex;
using test::to_hex;

// The size mismatch is only a non-fatal expectation, so the copy is clamped with std::min: a short
// or long hex key fails the test but never writes past the array, and missing bytes stay zero.
VaultKey key_from_hex(std::string_view hex) {
    const auto bytes = from_hex(hex);
    VaultKey key{};
    EXPECT_EQ(bytes.size(), key.size());
    std::copy_n(bytes.begin(), std::min(bytes.size(), key.size()), key.begin());
    return key;
}

// ---- derive_vault_key ----------------------------------------------------

VaultKey openssl_vault_key(std::string_view password, const Bytes& salt) {
    // Reference derivation that bypasses derive_vault_key, calling OpenSSL's PBKDF2 directly with
    // the same PBKDF2_ITERATIONS, SHA-256 and a key-sized output; OpenSSL signals success by
    // returning 1.
    VaultKey key{};
    EXPECT_EQ(PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                                static_cast<int>(salt.size()), static_cast<int>(PBKDF2_ITERATIONS), EVP_sha256(),
                                static_cast<int>(key.size()), key.data()),
              1);
    return key;
}

TEST(DeriveVaultKey, MatchesIndependentDerivations) {
    // Computed apart from this program (200,000 iterations, salt "saltsalt").
    const auto key = derive_vault_key("p\xc3\xa4ssw\xc3\xb6rd", "c2FsdHNhbHQ=");
    ASSERT_TRUE(key.has_value()) << key.error();
    EXPECT_EQ(to_hex(*key), "4b92919d11edc28bbfcf96f983f67cc14edfc47a9755d3354c5f99f58947f427");

    // A password longer than SHA-256's 64-byte block is hashed down inside HMAC first, a separate
    // path from short passwords; "AP8QIDBA" must decode to the same six bytes that are handed to
    // the reference.
    const std::string long_password(100, 'x');  // longer than an HMAC block
    const Bytes salt = from_hex("00ff10203040");
    EXPECT_EQ(derive_vault_key(long_password, "AP8QIDBA").value(), openssl_vault_key(long_password, salt));
}

// Empty input is still a valid derivation; the expected key is a fixed value, so any change to the
// empty case shows up here.
TEST(DeriveVaultKey, EmptyPasswordAndEmptySaltGiveAKey) {
    const auto key = derive_vault_key("", "");
    ASSERT_TRUE(key.has_value()) << key.error();
    EXPECT_EQ(to_hex(*key), "bdc93b20887580a86bedb4d5f69ccf5aa6951d091ca16fd6055cc2894983efcc");
}

TEST(DeriveVaultKey, PasswordIsUsedExactlyAsGiven) {
    const auto a = derive_vault_key("pw", "c2FsdA==");
    // Only a trailing space differs, so a differing key proves no trimming happens; the reference
    // call also shows the salt argument is base64-decoded before use.
    const auto b = derive_vault_key("pw ", "c2FsdA==");
    ASSERT_TRUE(a.has_value() && b.has_value());
    EXPECT_NE(*a, *b);
    EXPECT_EQ(*a, openssl_vault_key("pw", test::bytes_of("salt")));
}

// Each salt differs from valid padded standard base64 in one way, and every one must be rejected
// rather than tolerated or repaired.
TEST(DeriveVaultKey, RejectsSaltThatIsNotStrictBase64) {
    const char* const salts[] = {
        "c2FsdA",      // padding missing
        "c2Fs dA==",   // space
        "c2FsdA==\n",  // line break
        "c2Fs\ndA==",
        "c2-sdA==",    // URL-safe alphabet
        "c2_sdA==",
        "c2FsdB==",    // non-zero unused bits
        "c2FsdA==c2FsdA==x",
        "=c2FsdA=",
    };
    for (const char* salt : salts) {
        const auto key = derive_vault_key("pw", salt);
        ASSERT_FALSE(key.has_value()) << salt;
        EXPECT_TRUE(key.error().starts_with("invalid salt base64: ")) << key.error();
        // Something must follow the prefix, so the decoder's own reason is passed on rather than
        // dropped.
        EXPECT_GT(key.error().size(), std::string_view("invalid salt base64: ").size()) << key.error();
    }
}

// ---- decrypt_snippet -----------------------------------------------------

// What a valid plaintext must come back as: the text itself, or the UTF-8 error.
void expect_plaintext(const Result<std::string>& got, const Bytes& msg) {
    // decrypt_snippet must only return text that validate_utf8 accepts; otherwise its error is
    // "utf-8 decode error: " followed by validate_utf8's exact message.
    if (auto valid = validate_utf8(msg); !valid) {
        ASSERT_FALSE(got.has_value()) << "released non-UTF-8 plaintext";
        EXPECT_EQ(got.error(), "utf-8 decode error: " + valid.error());
    } else {
        ASSERT_TRUE(got.has_value()) << got.error();
        EXPECT_EQ(*got, test::text_of(msg));
    }
}

TEST(DecryptSnippet, WycheproofAesGcm) {
    const auto doc = test::read_json("wycheproof/aes_gcm_test.json");
    std::size_t valid = 0, invalid = 0;
    for (const auto& group : doc.at("testGroups")) {
        // Groups with another key, IV or tag size are skipped because decrypt_snippet fixes all
        // three.
        if (group.at("keySize") != 256 || group.at("ivSize") != 96 || group.at("tagSize") != 128) continue;
        for (const auto& t : group.at("tests")) {
            // decrypt_snippet takes no associated data, so only vectors with empty AAD can be
            // replayed.
            if (!t.at("aad").get<std::string>().empty()) continue;
            SCOPED_TRACE("tcId " + std::to_string(t.at("tcId").get<int>()));
            const auto key = key_from_hex(t.at("key").get<std::string>());
            Bytes cipher = from_hex(t.at("ct").get<std::string>());
            const Bytes tag = from_hex(t.at("tag").get<std::string>());
            // Appending the tag gives the ciphertext-then-tag layout decrypt_snippet expects.
            cipher.insert(cipher.end(), tag.begin(), tag.end());
            const auto got = decrypt_snippet(key, cipher, from_hex(t.at("iv").get<std::string>()));
            const auto result = t.at("result").get<std::string>();
            if (result == "valid") {
                expect_plaintext(got, from_hex(t.at("msg").get<std::string>()));
                ++valid;
            } else {
                // Any result other than "valid" or "invalid" stops the test instead of being
                // counted either way.
                ASSERT_EQ(result, "invalid");
                ASSERT_FALSE(got.has_value()) << "accepted: " << *got;
                EXPECT_EQ(got.error(), "decryption failed");
                ++invalid;
            }
        }
    }
    // Both counts must be well above zero, so a filter that matches nothing, or a file that fails
    // to load its groups, cannot pass silently.
    EXPECT_GT(valid, 10u);
    EXPECT_GT(invalid, 10u);
}

TEST(DecryptSnippet, NistCavpDecryptVectors) {
    const auto path = test::testdata_path("nist-cavp-gcm/gcmDecrypt256.rsp");
    std::ifstream in(path);
    ASSERT_TRUE(in) << path;
    std::map<std::string, std::string> section, record;
    std::size_t passes = 0, fails = 0;
    std::string line;
    // Selection depends on the section headers seen most recently, which apply to every record
    // below them.
    auto selected = [&] {
        return section["IVlen"] == "96" && section["Taglen"] == "128" && section["AADlen"] == "0";
    };
    while (std::getline(in, line)) {
        // Strips the carriage return of CRLF files so values and the "FAIL" comparison match.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        if (line.front() == '[' && line.back() == ']') {
            const auto eq = line.find(" = ");
            ASSERT_NE(eq, std::string::npos) << line;
            // Example: "[IVlen = 96]" has " = " at 6, giving the name substr(1, 5) = "IVlen" and
            // the value substr(9, 2) = "96", without the closing bracket.
            section[line.substr(1, eq - 1)] = line.substr(eq + 3, line.size() - eq - 4);
            continue;
        }
        const bool is_fail = line == "FAIL";
        std::string name, value;
        if (!is_fail) {
            // Searches for " =" rather than " = " so a field with an empty value still parses: "PT
            // =" has eq 2 and eq + 3 = 5 past its length of 4, giving "".
            const auto eq = line.find(" =");
            ASSERT_NE(eq, std::string::npos) << line;
            name = line.substr(0, eq);
            value = eq + 3 <= line.size() ? line.substr(eq + 3) : "";
            // "Count" opens a new record, so fields of the previous case cannot leak into this
            // one.
            if (name == "Count") record.clear();
            record[name] = value;
            // A case is complete only at its "PT" line or at a "FAIL" line that stands in its
            // place; earlier fields just accumulate.
            if (name != "PT") continue;
        }
        // Cases from unselected sections are still parsed, keeping records in step, but never run.
        if (!selected()) continue;
        SCOPED_TRACE("PTlen " + section["PTlen"] + " Count " + record["Count"]);
        const auto key = key_from_hex(record.at("Key"));
        Bytes cipher = from_hex(record.at("CT"));
        const Bytes tag = from_hex(record.at("Tag"));
        ASSERT_EQ(tag.size(), 16u);
        cipher.insert(cipher.end(), tag.begin(), tag.end());
        const auto got = decrypt_snippet(key, cipher, from_hex(record.at("IV")));
        if (is_fail) {
            // The accepted text is printed as hex because a wrongly released plaintext may not be
            // printable.
            ASSERT_FALSE(got.has_value()) << "accepted: " << to_hex(test::bytes_of(*got));
            EXPECT_EQ(got.error(), "decryption failed");
            ++fails;
        } else {
            expect_plaintext(got, from_hex(value));
            ++passes;
        }
    }
    // 5 plaintext lengths of 15 cases each.
    EXPECT_EQ(passes + fails, 75u);
    // Both kinds must occur, so a parser that never sees FAIL lines cannot pass on the total
    // alone.
    EXPECT_GT(passes, 0u);
    EXPECT_GT(fails, 0u);
}

struct Sealed {
    VaultKey key;
    Bytes iv;
    Bytes cipher;  // ciphertext then tag
};

// Seals with fixed inputs: key bytes 7 * i + 1 (1, 8, 15, ...) and a fixed 12-byte IV, producing
// ciphertext followed by the 16-byte tag in one buffer.
Sealed seal(const Bytes& plain) {
    Sealed s;
    for (std::size_t i = 0; i < s.key.size(); ++i) s.key[i] = static_cast<std::uint8_t>(7 * i + 1);
    s.iv = from_hex("cafebabefacedbaddecaf888");
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    EXPECT_EQ(EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, s.key.data(), s.iv.data()), 1);
    s.cipher.resize(plain.size() + 16);
    int len = 0, final_len = 0;
    // For an empty plaintext no update call is made, so the buffer ends up holding only the tag.
    if (!plain.empty()) {
        EXPECT_EQ(EVP_EncryptUpdate(ctx.get(), s.cipher.data(), &len, plain.data(), static_cast<int>(plain.size())),
                  1);
    }
    // GCM writes no bytes at finalisation here, which the size check on the next line confirms
    // before the tag is placed at offset plain.size().
    EXPECT_EQ(EVP_EncryptFinal_ex(ctx.get(), s.cipher.data() + len, &final_len), 1);
    EXPECT_EQ(static_cast<std::size_t>(len + final_len), plain.size());
    EXPECT_EQ(EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, 16, s.cipher.data() + plain.size()), 1);
    return s;
}

TEST(DecryptSnippet, IvLengthIsCheckedFirst) {
    const VaultKey key{};
    const Bytes cipher(40, 0x11);
    // The IV length check wins over everything else: even an empty cipher with 11 IV bytes gets
    // the IV error, not "decryption failed".
    EXPECT_EQ(decrypt_snippet(key, cipher, Bytes{}).error(), "IV must be 12 bytes, got 0");
    EXPECT_EQ(decrypt_snippet(key, cipher, Bytes(16)).error(), "IV must be 12 bytes, got 16");
    EXPECT_EQ(decrypt_snippet(key, Bytes{}, Bytes(11)).error(), "IV must be 12 bytes, got 11");
    // Even a cipher that would decrypt under a 12-byte prefix of the IV.
    const auto sealed = seal(test::bytes_of("hello"));
    Bytes long_iv = sealed.iv;
    long_iv.resize(16);
    // The first 12 bytes of this IV are the sealing IV, so a decrypt_snippet that quietly
    // truncated would succeed; only the length error is accepted.
    EXPECT_EQ(decrypt_snippet(sealed.key, sealed.cipher, long_iv).error(), "IV must be 12 bytes, got 16");
}

TEST(DecryptSnippet, CipherShorterThanTagFails) {
    const auto sealed = seal({});
    ASSERT_EQ(sealed.cipher.size(), 16u);
    const auto iv = sealed.iv;
    EXPECT_EQ(decrypt_snippet(sealed.key, Bytes{}, iv).error(), "decryption failed");
    // first(15) drops the last byte and last(15) the first; either is too short to hold a tag and
    // must give the same generic error as a bad tag.
    EXPECT_EQ(decrypt_snippet(sealed.key, std::span(sealed.cipher).first(15), iv).error(), "decryption failed");
    EXPECT_EQ(decrypt_snippet(sealed.key, std::span(sealed.cipher).last(15), iv).error(), "decryption failed");
}

TEST(DecryptSnippet, TagAloneDecryptsToEmptyText) {
    const auto sealed = seal({});
    // A tag over empty text authenticates, and the result is the empty string rather than an
    // error.
    const auto got = decrypt_snippet(sealed.key, sealed.cipher, sealed.iv);
    ASSERT_TRUE(got.has_value()) << got.error();
    EXPECT_EQ(*got, "");
}

TEST(DecryptSnippet, AnySingleBitFlipFails) {
    const std::string text = "caf\xc3\xa9 snippet, two blocks long";
    const auto sealed = seal(test::bytes_of(text));
    ASSERT_EQ(decrypt_snippet(sealed.key, sealed.cipher, sealed.iv).value(), text);

    // The 30-byte text plus the 16-byte tag gives 368 flips; flips in the tag bytes must fail as
    // well as those in the ciphertext.
    for (std::size_t bit = 0; bit < sealed.cipher.size() * 8; ++bit) {
        Bytes cipher = sealed.cipher;
        // Example: bit 9 flips byte 1 with mask 0x02.
        cipher[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
        const auto got = decrypt_snippet(sealed.key, cipher, sealed.iv);
        ASSERT_FALSE(got.has_value()) << "cipher bit " << bit;
        EXPECT_EQ(got.error(), "decryption failed") << "cipher bit " << bit;
    }
    for (std::size_t bit = 0; bit < sealed.iv.size() * 8; ++bit) {
        Bytes iv = sealed.iv;
        iv[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
        const auto got = decrypt_snippet(sealed.key, sealed.cipher, iv);
        ASSERT_FALSE(got.has_value()) << "iv bit " << bit;
        EXPECT_EQ(got.error(), "decryption failed") << "iv bit " << bit;
    }
    for (std::size_t bit = 0; bit < sealed.key.size() * 8; ++bit) {
        VaultKey key = sealed.key;
        key[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
        const auto got = decrypt_snippet(key, sealed.cipher, sealed.iv);
        ASSERT_FALSE(got.has_value()) << "key bit " << bit;
        EXPECT_EQ(got.error(), "decryption failed") << "key bit " << bit;
    }
}

// Each plaintext authenticates correctly, yet decrypt_snippet must withhold it; the index in the
// message counts bytes of the plaintext, so the second case faults after five valid bytes.
TEST(DecryptSnippet, NonUtf8PlaintextIsNotReleased) {
    struct Case {
        const char* plain_hex;
        const char* error;
    };
    const Case cases[] = {
        {"ff", "utf-8 decode error: invalid utf-8 sequence of 1 bytes from index 0"},
        {"68656c6c6fe282", "utf-8 decode error: incomplete utf-8 byte sequence from index 5"},
        {"eda080", "utf-8 decode error: invalid utf-8 sequence of 1 bytes from index 0"},
    };
    for (const auto& c : cases) {
        const auto sealed = seal(from_hex(c.plain_hex));
        const auto got = decrypt_snippet(sealed.key, sealed.cipher, sealed.iv);
        ASSERT_FALSE(got.has_value()) << c.plain_hex;
        EXPECT_EQ(got.error(), c.error);
    }
}

TEST(DecryptSnippet, KeepsEmbeddedNulAndMultibyteText) {
    // The 0x00 at index 1 and the multibyte sequences that follow must all survive; comparing
    // against text_of(plain) catches a string cut short at the NUL.
    const Bytes plain = from_hex("610062e282acf09f9880");
    const auto sealed = seal(plain);
    const auto got = decrypt_snippet(sealed.key, sealed.cipher, sealed.iv);
    ASSERT_TRUE(got.has_value()) << got.error();
    EXPECT_EQ(*got, test::text_of(plain));
}

}  // namespace
}  // namespace quorvane
