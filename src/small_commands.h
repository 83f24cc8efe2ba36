#pragma once
// The page commands that are a few steps each.
#include <string>

#include "app.h"
#include "result.h"

namespace quorvane {

// Closes the picker window if there is one; a failed close is ignored.
void hide_picker(App& app);

// True exactly while a sign-in callback's salt waits for the vault password.
bool has_pending_auth(AppState& state);

std::string sign_in_page_url(const App& app);
std::string web_app_url(const App& app);

// Open the service's sign-in page or web application in the default browser;
// the system's refusal is passed on.
Result<void> trigger_browser_login(App& app);
Result<void> open_app_in_browser(App& app);

}  // namespace quorvane
