#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "app.h"
#include "result.h"

namespace quorvane {

inline constexpr std::string_view COPIED_NOTIFICATION_PREFIX = "\xE2\x9C\x93 Copied: ";  // U+2713, a space

// Decrypts the first cached snippet with this id, puts its text on the
// clipboard, asks for the "Copied" notification and answers with the title.
// The locks of `vault_key`, `snippets` and the clipboard are taken one after
// another; the text lives only until the clipboard write has returned. A
// failure changes nothing and shows no notification.
Result<std::string> copy_snippet(std::int64_t id, App& app, AppState& state);

}  // namespace quorvane
