#include "vault.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <string>

#include "base64.h"
#include "pbkdf2.h"
#include "utf8.h"

namespace quorvane {
namespace {

constexpr std::size_t IV_SIZE = 12;
constexpr std::size_t TAG_SIZE = 16;

struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

// Whatever OpenSSL queues on this thread while we work is ours to drop; the
// caller's earlier entries stay.
class ErrorMark {
public:
    ErrorMark() { ERR_set_mark(); }
    ~ErrorMark() { ERR_pop_to_mark(); }
    ErrorMark(const ErrorMark&) = delete;
    ErrorMark& operator=(const ErrorMark&) = delete;
};

// The algorithm is looked up once: an implicit lookup at every call costs more
// than decrypting a typical snippet. The key schedule is still made anew each time.
const EVP_CIPHER* aes_256_gcm() {
    static EVP_CIPHER* const cipher = EVP_CIPHER_fetch(nullptr, "AES-256-GCM", nullptr);
    return cipher;
}

// True when the tag matched; `plain` then holds the plaintext.
bool aes256_gcm_open(const VaultKey& key, std::span<const std::uint8_t> body,
                     std::span<const std::uint8_t> tag, std::span<const std::uint8_t> iv, std::string& plain) {
    if (aes_256_gcm() == nullptr) return false;
    std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(EVP_CIPHER_CTX_new());
    if (!ctx) return false;
    // 12 bytes is the mode's default IV length, and the only one we accept.
    if (EVP_DecryptInit_ex2(ctx.get(), aes_256_gcm(), key.data(), iv.data(), nullptr) != 1) return false;

    int len = 0;
    if (!body.empty()) {
        if (EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &len, body.data(),
                              static_cast<int>(body.size())) != 1) {
            return false;
        }
    }
    // The tag is only read, but the interface takes a non-const pointer.
    std::uint8_t tag_copy[TAG_SIZE];
    std::copy(tag.begin(), tag.end(), tag_copy);
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, TAG_SIZE, tag_copy) != 1) return false;
    int final_len = 0;
    if (EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()) + len, &final_len) != 1) {
        return false;
    }
    return static_cast<std::size_t>(len) + static_cast<std::size_t>(final_len) == body.size();
}

}  // namespace

Result<VaultKey> derive_vault_key(std::string_view password, std::string_view salt_b64) {
    auto salt = base64_decode(salt_b64);
    if (!salt) return fail("invalid salt base64: " + salt.error());
    VaultKey key;
    pbkdf2_hmac_sha256(std::span(reinterpret_cast<const std::uint8_t*>(password.data()), password.size()), *salt,
                       PBKDF2_ITERATIONS, key);
    return key;
}

Result<std::string> decrypt_snippet(const VaultKey& key, std::span<const std::uint8_t> cipher,
                                    std::span<const std::uint8_t> iv) {
    if (iv.size() != IV_SIZE) return fail("IV must be 12 bytes, got " + std::to_string(iv.size()));
    if (cipher.size() < TAG_SIZE) return fail("decryption failed");
    // EVP takes the length as an int.
    if (cipher.size() - TAG_SIZE > static_cast<std::size_t>(INT_MAX)) return fail("decryption failed");

    const auto body = cipher.first(cipher.size() - TAG_SIZE);
    const auto tag = cipher.last(TAG_SIZE);
    std::string plain(body.size(), '\0');
    bool opened;
    {
        const ErrorMark mark;
        opened = aes256_gcm_open(key, body, tag, iv, plain);
    }
    if (!opened) {
        OPENSSL_cleanse(plain.data(), plain.size());
        return fail("decryption failed");
    }
    if (auto valid = validate_utf8(plain); !valid) {
        OPENSSL_cleanse(plain.data(), plain.size());
        return fail("utf-8 decode error: " + valid.error());
    }
    return plain;
}

}  // namespace quorvane
