/*
 * Hands an address to the desktop's default handler through GIO, returning GLib's message as the
 * failure text, or a fallback when none was given.
 */
#include "browser.h"

#include <string>

#include <gio/gio.h>

namespace quorvane {

Result<void> open_in_default_handler(std::string_view url) {
    const std::string address(url);
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(address.c_str(), nullptr, &error)) {
        std::string text = error != nullptr ? error->message : "no handler for " + address;
        g_clear_error(&error);
        return fail(text);
    }
    return {};
}

}  // namespace quorvane
