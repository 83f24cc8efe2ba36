#pragma once
#include <string>

#include "app.h"
#include "result.h"
#include "runtime.h"

namespace quorvane {

// The vault unlock command, run as a task. Not built yet: it refuses every
// call with "vault unlock is not available yet" and changes nothing.
Task<Result<void>> submit_vault_password(std::string password, App& app, AppState& state);

}  // namespace quorvane
