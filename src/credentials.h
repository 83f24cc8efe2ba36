#pragma once
#include <optional>
#include <string>
#include <utility>

#include "result.h"
#include "shell.h"
#include "vault.h"

namespace quorvane {

inline constexpr std::string_view KEYRING_SERVICE = "quorvane-desktop";
inline constexpr std::string_view KEYRING_TOKEN_ACCOUNT = "device_token";
inline constexpr std::string_view KEYRING_KEY_ACCOUNT = "derived_key_b64";

// The stored device token and vault key; none whenever anything fails.
std::optional<std::pair<std::string, VaultKey>> load_credentials(Shell& shell);
// Stores both; the first failure of the store is returned as its text.
Result<void> save_credentials(Shell& shell, std::string_view token, const VaultKey& key);
// Deletes both; failures go to standard error as "keyring: " lines.
void clear_credentials(Shell& shell);

}  // namespace quorvane
