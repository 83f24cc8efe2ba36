#pragma once
#include <string>

#include "app.h"
#include "result.h"
#include "runtime.h"

namespace quorvane {

inline constexpr std::string_view INCORRECT_PASSWORD = "Incorrect password. Try again.";

// The vault unlock command, run as a task: derives the key from the password
// and the pending salt, installs it, checks it with a refresh, saves token and
// key in the credential store, then clears the pending salt, rebuilds the tray
// menu, starts the refresh loop and closes the setup window. A failure leaves
// the earlier steps' effects in place; "token_expired" is only returned, it
// signs nobody out.
Task<Result<void>> submit_vault_password(std::string password, App& app, AppState& state);

}  // namespace quorvane
