#pragma once
#include <chrono>
#include <string_view>

#include "result.h"
#include "shell.h"
#include "state.h"

namespace quorvane {

inline constexpr int CLIPBOARD_OPEN_ATTEMPTS = 6;
inline constexpr std::chrono::milliseconds CLIPBOARD_RETRY_PAUSE{5};

inline constexpr std::string_view CLIPBOARD_HELD_TEXT =
    "The native clipboard is not accessible due to being held by another party.";
inline constexpr std::string_view CLIPBOARD_SET_FAILED_TEXT =
    "Unknown error while interacting with the clipboard: Could not place the specified text to the clipboard";

// Replaces the clipboard's content with `text` under `state.clipboard_lock`,
// which is held exactly while the clipboard is opened, written and closed.
// Take it with no other lock of the state held.
Result<void> write_clipboard_text(Shell& shell, AppState& state, std::string_view text);

}  // namespace quorvane
