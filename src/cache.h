#pragma once
#include <string_view>

#include "result.h"
#include "state.h"

namespace quorvane {

inline constexpr std::string_view SESSION_ENDED_ERROR = "session_ended";

// Renews the cached snippet list: copies the device token and the vault key,
// fetches every page, test-decrypts every record (those the key does not open
// become legacy; the text is dropped at once) and installs the new list whole.
// After a failure the cached list is exactly as it was. Errors:
// "not_authenticated" (no token or no key; nothing is sent), those of
// fetch_all_snippets, and SESSION_ENDED_ERROR when a sign-out came while it
// ran (its list is dropped). Blocking: it runs inside a worker task.
Result<void> refresh_snippets(AppState& state, std::string_view service_base_url);

}  // namespace quorvane
