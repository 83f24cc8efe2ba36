#pragma once
#include <string>

#include "vault.h"

namespace quorvane {

// Overwrites a secret's bytes in a way the compiler cannot drop, then lets its
// memory go.
void wipe_and_release(std::string& secret);
void wipe(VaultKey& key);

}  // namespace quorvane
