/*
 * Small page commands that close the picker, report whether a sign-in salt is pending, and build
 * service URLs from service_base_url and open them through the shell.
 */
#include "small_commands.h"

#include "picker.h"

namespace quorvane {

void hide_picker(App& app) {
    if (app.shell.has_window(PICKER_LABEL)) (void)app.shell.close_window(PICKER_LABEL);
}

// The pending_salt lock is held only for this check.
bool has_pending_auth(AppState& state) { return state.pending_salt.lock()->has_value(); }

std::string sign_in_page_url(const App& app) { return app.service_base_url + "/login?client=desktop"; }

std::string web_app_url(const App& app) { return app.service_base_url + "/app"; }

Result<void> trigger_browser_login(App& app) { return app.shell.open_url(sign_in_page_url(app)); }

Result<void> open_app_in_browser(App& app) { return app.shell.open_url(web_app_url(app)); }

}  // namespace quorvane
