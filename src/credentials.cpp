/*
 * Keeps the device token and the vault key in the system credential store, under two accounts of
 * one service. The key is stored as Base64 text. Every temporary holding the token, the key text
 * or the key bytes is wiped before release, on each failure path too. Loading yields both or
 * nothing, saving writes the token and then the key, and clearing attempts both deletions and only
 * reports failures.
 */
#include "credentials.h"

#include <algorithm>
#include <vector>

#include <openssl/crypto.h>

#include "base64.h"
#include "diagnostics.h"
#include "wipe.h"

namespace quorvane {
namespace {

void wipe_bytes(std::vector<std::uint8_t>& bytes) { OPENSSL_cleanse(bytes.data(), bytes.size()); }

// The stored key text, strictly decoded; anything but 32 bytes is no key.
std::optional<VaultKey> decode_key(std::string_view text) {
    auto bytes = base64_decode(text);
    if (!bytes) return std::nullopt;
    std::optional<VaultKey> key;
    if (bytes->size() == VaultKey{}.size()) {
        key.emplace();
        std::copy(bytes->begin(), bytes->end(), key->begin());
    }
    // The decoded bytes are wiped whether or not they became a key.
    wipe_bytes(*bytes);
    return key;
}

}  // namespace

std::optional<std::pair<std::string, VaultKey>> load_credentials(Shell& shell) {
    auto token = shell.read_credential(KEYRING_SERVICE, KEYRING_TOKEN_ACCOUNT);
    if (!token) return std::nullopt;
    auto key_text = shell.read_credential(KEYRING_SERVICE, KEYRING_KEY_ACCOUNT);
    if (!key_text) {
        // The token has already been read, so it is wiped before the empty result.
        wipe_and_release(*token);
        return std::nullopt;
    }
    auto key = decode_key(*key_text);
    wipe_and_release(*key_text);
    if (!key) {
        wipe_and_release(*token);
        return std::nullopt;
    }
    // The key is copied into the pair, so the local copy is wiped before returning. The token is
    // moved rather than copied.
    std::pair<std::string, VaultKey> stored{std::move(*token), *key};
    wipe(*key);
    return stored;
}

Result<void> save_credentials(Shell& shell, std::string_view token, const VaultKey& key) {
    if (auto written = shell.write_credential(KEYRING_SERVICE, KEYRING_TOKEN_ACCOUNT, token); !written) {
        // A failed token write ends the call here, and the key is not written.
        return written;
    }
    std::string key_text = base64_encode(key);
    auto written = shell.write_credential(KEYRING_SERVICE, KEYRING_KEY_ACCOUNT, key_text);
    wipe_and_release(key_text);
    return written;
}

void clear_credentials(Shell& shell) {
    if (auto deleted = shell.delete_credential(KEYRING_SERVICE, KEYRING_TOKEN_ACCOUNT); !deleted) {
        write_diagnostic("keyring: failed to delete device_token: " + deleted.error());
    }
    // The key deletion is attempted even when the token deletion failed.
    if (auto deleted = shell.delete_credential(KEYRING_SERVICE, KEYRING_KEY_ACCOUNT); !deleted) {
        write_diagnostic("keyring: failed to delete derived_key: " + deleted.error());
    }
}

}  // namespace quorvane
