#include "session.h"

#include <optional>
#include <string_view>

#include "credentials.h"
#include "refresh_loop.h"
#include "refresh_task.h"
#include "setup_window.h"
#include "tray.h"
#include "wipe.h"

namespace quorvane {
namespace {

// The only result that ends a session; compared whole.
constexpr std::string_view TOKEN_EXPIRED = "token_expired";

bool token_expired(const Result<void>& result) { return !result && result.error() == TOKEN_EXPIRED; }

void clear_key(AppState& state) {
    const auto key = state.vault_key.lock();
    if (*key) wipe(**key);
    key->reset();
}

// Token and key gone, then the count: a refresh that copied them sees the old
// count and drops its list (see AppState::session_generation).
void forget_token_and_key(AppState& state) {
    state.device_token.replace(std::nullopt);
    clear_key(state);
    state.session_generation.fetch_add(1);
}

// Restore's shorter sign-out: the pending salt, the list and the loop flag
// stay; the setup window is opened without looking for one.
void end_restored_session(App& app) {
    clear_credentials(app.shell);
    forget_token_and_key(app.state);
    rebuild_tray_menu(app);
    (void)open_setup_window(app);
}

}  // namespace

void end_session(App& app, SnippetList list) {
    clear_credentials(app.shell);
    forget_token_and_key(app.state);
    app.state.pending_salt.replace(std::nullopt);
    if (list == SnippetList::Clear) app.state.snippets.replace({});
    app.state.refresh_loop_running.store(false);
    rebuild_tray_menu(app);
    if (!app.shell.has_window(SETUP_WINDOW_LABEL)) (void)open_setup_window(app);
}

Task<void> restore_session(App& app) {
    auto stored = load_credentials(app.shell);
    if (!stored) {
        (void)open_setup_window(app);
        co_return;
    }
    app.state.device_token.replace(std::move(stored->first));
    app.state.vault_key.replace(stored->second);
    wipe(stored->second);
    stored.reset();

    const auto refreshed = co_await refresh_snippets(app);
    if (refreshed) {
        rebuild_tray_menu(app);
        start_refresh_loop(app);
    } else if (token_expired(refreshed)) {
        end_restored_session(app);
    } else {
        rebuild_tray_menu(app);
    }
}

Task<void> tray_refresh(App& app) {
    const auto refreshed = co_await refresh_snippets(app);
    if (token_expired(refreshed)) end_session(app);
    else rebuild_tray_menu(app);
}

}  // namespace quorvane
