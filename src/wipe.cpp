/*
 * Overwrites secret strings and vault keys with OPENSSL_cleanse; wipe_and_release also empties the
 * string and asks it to give back its memory.
 */
#include "wipe.h"

#include <openssl/crypto.h>

namespace quorvane {

void wipe_and_release(std::string& secret) {
    OPENSSL_cleanse(secret.data(), secret.size());
    secret.clear();
    secret.shrink_to_fit();
}

void wipe(VaultKey& key) { OPENSSL_cleanse(key.data(), key.size()); }

}  // namespace quorvane
