#pragma once
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "app.h"
#include "result.h"
#include "runtime.h"
#include "shell.h"

namespace quorvane {

inline constexpr std::chrono::milliseconds FOREGROUND_POLL_INTERVAL{50};
inline constexpr int FOREGROUND_POLL_COUNT = 10;
inline constexpr std::chrono::milliseconds NO_TARGET_PASTE_DELAY{150};

// Ctrl down, V down, V up, Ctrl up: virtual keys only, nothing else set.
inline constexpr std::array<KeyInput, 4> PASTE_KEYS{{
    {.virtual_key = VK_CONTROL_KEY},
    {.virtual_key = VK_V_KEY},
    {.virtual_key = VK_V_KEY, .flags = KEY_EVENT_KEYUP},
    {.virtual_key = VK_CONTROL_KEY, .flags = KEY_EVENT_KEYUP},
}};

// Waits until `target` is in front (a check after each 50 ms sleep, at most
// ten), or 150 ms once without a target, then sends Ctrl+V in one batch.
// Blocks its thread: run it on the blocking pool.
void send_paste_keystrokes(Shell& shell, std::optional<WindowHandle> target);

// The copy step, then the recorded window brought back, the picker closed,
// and Ctrl+V sent into that window from a blocking worker. Answers with the
// title once the keys have gone out.
Task<Result<std::string>> paste_snippet(std::int64_t id, App& app, AppState& state);

}  // namespace quorvane
