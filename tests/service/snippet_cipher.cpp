/*
 * OpenSSL helpers for the service side of snippet encryption: Base64, random bytes, key derivation
 * and sealing. An account's key is derived once from its password and Base64 salt, and each
 * snippet is then sealed under that key with a fresh nonce. The result is returned as a Base64
 * pair. Any failed OpenSSL call aborts the process through require.
 */
#include "snippet_cipher.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstdlib>
#include <memory>

namespace quorvane::standin {
namespace {

constexpr int kIterations = 200000;
constexpr int kNonceSize = 12;
constexpr int kTagSize = 16;

struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

// The stand-in cannot do its job with a broken crypto library, and a test
// that got half an answer would mislead; stop loudly instead.
void require(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

std::string base64_encode(std::span<const std::uint8_t> bytes) {
    // Four output characters for each started group of three bytes: 5 bytes give 4*((5+2)/3) = 8
    // characters, padding included.
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(),
                                  static_cast<int>(bytes.size()));
    // Trimmed to the length EVP_EncodeBlock reports.
    out.resize(static_cast<std::size_t>(n));
    return out;
}

std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool alpha = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '+' || c == '/';
        // '=' is accepted only in the last two positions, and only if every character after it is
        // '=' too. In "QQ==", the '=' at index 2 passes because i+2 >= 4 and the next character is
        // '='.
        const bool pad = c == '=' && i + 2 >= text.size() && (i + 1 == text.size() || text[i + 1] == '=');
        if (!alpha && !pad) return std::nullopt;
    }
    // Three bytes per four characters, before padding is taken off.
    std::vector<std::uint8_t> out(text.size() / 4 * 3);
    // EVP_DecodeBlock counts padding as zero bytes; drop them afterwards.
    const int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                  static_cast<int>(text.size()));
    if (n < 0) return std::nullopt;
    std::size_t size = static_cast<std::size_t>(n);
    // "QQ==" decodes to 3 bytes with the padding counted, and dropping 2 leaves the 1 real byte.
    if (text.ends_with("==")) size -= 2;
    else if (text.ends_with("=")) size -= 1;
    out.resize(size);
    return out;
}

std::vector<std::uint8_t> random_bytes(std::size_t n) {
    std::vector<std::uint8_t> out(n);
    // RAND_bytes returns 1 only on success; anything else aborts.
    require(RAND_bytes(out.data(), static_cast<int>(n)) == 1);
    return out;
}

std::optional<SnippetKey> derive_snippet_key(std::string_view password, std::string_view salt_b64) {
    const auto salt = base64_decode(salt_b64);
    if (!salt) return std::nullopt;
    // The key is 32 bytes, which is the derived length passed below and the key size AES-256
    // needs.
    SnippetKey key{};
    require(PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt->data(),
                              static_cast<int>(salt->size()), kIterations, EVP_sha256(),
                              static_cast<int>(key.size()), key.data()) == 1);
    return key;
}

SealedContent seal_content(const SnippetKey& key, std::string_view plaintext) {
    const auto nonce = random_bytes(kNonceSize);
    std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(EVP_CIPHER_CTX_new());
    require(ctx != nullptr);
    require(EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1);
    // The nonce length must be set after the cipher is chosen and before the key and nonce are
    // given. The second init call supplies those and keeps the cipher.
    require(EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1);
    require(EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), nonce.data()) == 1);

    // GCM gives as many ciphertext bytes as plaintext bytes, plus room for the 16-byte tag.
    std::vector<std::uint8_t> out(plaintext.size() + kTagSize);
    int len = 0;
    require(EVP_EncryptUpdate(ctx.get(), out.data(), &len,
                              reinterpret_cast<const unsigned char*>(plaintext.data()),
                              static_cast<int>(plaintext.size())) == 1);
    int total = len;
    // Any bytes Final writes go after those from Update, and len adds them to total.
    require(EVP_EncryptFinal_ex(ctx.get(), out.data() + total, &len) == 1);
    total += len;
    // The tag is read after Final and written straight after the ciphertext, giving ciphertext
    // followed by tag.
    require(EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, out.data() + total) == 1);
    out.resize(static_cast<std::size_t>(total) + kTagSize);
    return {base64_encode(out), base64_encode(nonce)};
}

}  // namespace quorvane::standin
