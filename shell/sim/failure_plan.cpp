/*
 * Lets simulated-desktop tests script failures: fail() records an error text and a count per
 * operation name, and take() hands that text out on each call until the count runs out.
 */
#include "failure_plan.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

namespace quorvane {
namespace {

// These are the only names fail() accepts; any other name aborts the run with a message on
// standard error.
constexpr std::array<std::string_view, 25> FALLIBLE_OPERATIONS = {
    "build",          "create_window",     "close_window",      "set_window_position", "focus_window",
    "cursor_position", "emit",             "decode_png",        "make_menu",           "create_tray_icon",
    "set_tray_menu",  "notify",            "open_clipboard",    "set_clipboard_text",  "set_foreground_window",
    "send_key_inputs", "register_hotkey",  "autostart_enabled", "enable_autostart",    "disable_autostart",
    "read_credential", "write_credential", "delete_credential", "open_url",            "app_data_dir",
};

}  // namespace

bool FailurePlan::known(std::string_view op) {
    return std::find(FALLIBLE_OPERATIONS.begin(), FALLIBLE_OPERATIONS.end(), op) != FALLIBLE_OPERATIONS.end();
}

void FailurePlan::fail(std::string_view op, std::string text, int times) {
    if (!known(op)) {
        std::fprintf(stderr, "sim: no operation named '%.*s' can be made to fail\n", static_cast<int>(op.size()),
                     op.data());
        std::abort();
    }
    // A second plan for the same operation replaces the first, including its remaining count.
    plans_.insert_or_assign(std::string(op), Plan{std::move(text), times});
}

std::optional<std::string> FailurePlan::take(std::string_view op) {
    const auto found = plans_.find(op);
    if (found == plans_.end() || found->second.remaining == 0) return std::nullopt;
    // A negative count is never decremented, so that failure repeats forever. With times 2, two
    // calls get the text and the third gets none.
    if (found->second.remaining > 0) --found->second.remaining;
    return found->second.text;
}

}  // namespace quorvane
