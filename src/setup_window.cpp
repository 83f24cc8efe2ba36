/*
 * Builds the fixed settings of the sign-in window and asks the shell to create it, passing the
 * shell's result back. The window is labelled SETUP_WINDOW_LABEL, shows index.html, and is 420 by
 * 480, centred and not resizable.
 */
#include "setup_window.h"

#include <string>

#include "config.h"

namespace quorvane {
namespace {

WindowSettings setup_window_settings() {
    WindowSettings settings;
    settings.label = std::string(SETUP_WINDOW_LABEL);
    settings.page = "index.html";
    settings.title = std::string(PRODUCT_NAME) + " \u2014 Sign in";
    settings.width = 420;
    settings.height = 480;
    settings.resizable = false;
    settings.centered = true;
    return settings;
}

}  // namespace

Result<void> open_setup_window(App& app) { return app.shell.create_window(setup_window_settings()); }

}  // namespace quorvane
