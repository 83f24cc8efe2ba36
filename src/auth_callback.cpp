/*
 * Turns a deep-link URL into a token, salt and email and passes them to the app state.
 * parse_auth_callback accepts only the deep-link scheme with all three query names.
 * accept_auth_callback ignores callbacks once the vault is unlocked. It stores the token and salt
 * only when no sign-in is pending, and always schedules notify_auth_ready.
 */
#include "auth_callback.h"

#include <utility>

#include "config.h"
#include "form_urlencoded.h"
#include "setup_window.h"
#include "url_query.h"

namespace quorvane {

std::optional<AuthCallback> parse_auth_callback(std::string_view url) {
    const auto read = read_url_scheme_and_query(url);
    if (!read || read->scheme != DEEP_LINK_SCHEME) return std::nullopt;

    std::optional<std::string> token, salt, email;
    // A URL without a query parses as no pairs and is refused; a repeated name keeps its last
    // value.
    for (auto& [name, value] : form_urlencoded_parse(read->query.value_or(""))) {
        if (name == "token") {
            token = std::move(value);
        } else if (name == "salt") {
            salt = std::move(value);
        } else if (name == "email") {
            email = std::move(value);
        }
    }
    if (!token || !salt || !email) return std::nullopt;
    return AuthCallback{std::move(*token), std::move(*salt), std::move(*email)};
}

void accept_auth_callback(App& app, AuthCallback callback) {
    AppState& state = app.state;
    const bool unlocked = state.vault_key.lock()->has_value();
    const bool pending = state.pending_salt.lock()->has_value();
    // Once a key is present, a late callback cannot replace the token of the open session.
    if (unlocked) return;
    if (!pending) {
        state.device_token.replace(std::move(callback.token));
        state.pending_salt.replace(std::move(callback.salt));
    }
    // A pending sign-in keeps its own token and salt; the page is told again either way.
    app.runtime.spawn(notify_auth_ready(app));
}

void handle_second_instance(App& app, std::vector<std::string> args, std::string) {
    for (const auto& arg : args) {
        if (auto callback = parse_auth_callback(arg)) {
            accept_auth_callback(app, std::move(*callback));
            // Only the first argument that parses is used; any later callback arguments are
            // ignored.
            return;
        }
    }
}

void handle_deep_link(App& app, std::vector<std::string> urls) {
    for (const auto& url : urls) {
        if (auto callback = parse_auth_callback(url)) accept_auth_callback(app, std::move(*callback));
    }
}

Task<void> notify_auth_ready(App& app) {
    if (app.shell.has_window(SETUP_WINDOW_LABEL)) {
        (void)app.shell.emit("auth_ready", Json(nullptr));
    } else {
        (void)open_setup_window(app);
    }
    co_return;
}

}  // namespace quorvane
