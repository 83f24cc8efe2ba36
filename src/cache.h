#pragma once
#include <string_view>

#include "result.h"
#include "state.h"

namespace quorvane {

// Renews the cached snippet list: copies the device token and the vault key,
// fetches every page, test-decrypts every record (those the key does not open
// become legacy; the text is dropped at once) and installs the new list whole.
// After a failure the cached list is exactly as it was. Errors:
// "not_authenticated" (no token or no key; nothing is sent) and those of
// fetch_all_snippets. Blocking: it runs inside a worker task.
Result<void> refresh_snippets(AppState& state, std::string_view service_base_url);

}  // namespace quorvane
