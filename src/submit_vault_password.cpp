/*
 * Unlocks the vault from a typed password inside a task. UnlockSecrets holds the command's copies
 * of the password, token, salt and key and wipes them in its destructor, so each way out of the
 * command clears them. The key is installed in shared state before the refresh. A refreshed list
 * in which every snippet is legacy counts as a wrong password, and the key is then removed again
 * under the snippets lock. Credentials are saved only after that check passes.
 */
#include "submit_vault_password.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "credentials.h"
#include "refresh_loop.h"
#include "refresh_task.h"
#include "setup_window.h"
#include "tray.h"
#include "vault.h"
#include "wipe.h"

namespace quorvane {
namespace {

// The command's copies of the secrets, wiped however it ends.
struct UnlockSecrets {
    explicit UnlockSecrets(std::string typed) : password(std::move(typed)) {}
    UnlockSecrets(const UnlockSecrets&) = delete;
    UnlockSecrets& operator=(const UnlockSecrets&) = delete;

    std::string password;
    std::string token;
    std::string salt;
    std::optional<VaultKey> key;

    ~UnlockSecrets() {
        wipe_and_release(password);
        wipe_and_release(token);
        wipe_and_release(salt);
        if (key) wipe(*key);
    }
};

// A list with snippets of which the new key opens none means a wrong password.
// The key is emptied while `snippets` is still held, so nothing sees that list
// beside the wrong key.
bool drop_key_if_it_opens_nothing(AppState& state) {
    const auto list = state.snippets.lock();
    // An empty list counts as a right password, and one non-legacy snippet is enough to keep the
    // key.
    const bool wrong = !list->empty() && std::ranges::all_of(*list, &CachedSnippet::is_legacy);
    if (wrong) {
        const auto key = state.vault_key.lock();
        if (*key) wipe(**key);
        key->reset();
    }
    return wrong;
}

}  // namespace

Task<Result<void>> submit_vault_password(std::string password, App& app, AppState& state) {
    UnlockSecrets secrets(std::move(password));

    auto token = state.device_token.copy();
    if (!token) co_return fail("no device token in state");
    secrets.token = std::move(*token);
    auto salt = state.pending_salt.copy();
    if (!salt) co_return fail("no pending salt in state");
    secrets.salt = std::move(*salt);

    auto derived = derive_vault_key(secrets.password, secrets.salt);
    // The typed password is wiped as soon as the key exists, before the refresh wait.
    wipe_and_release(secrets.password);
    if (!derived) co_return fail(derived.error());
    secrets.key = *derived;
    // secrets.key now holds the key, so the local result is wiped at once.
    wipe(*derived);

    // The key has to be in state before the refresh, which copies it out for its work.
    state.vault_key.replace(secrets.key);
    if (auto refreshed = co_await refresh_snippets(app); !refreshed) co_return fail(refreshed.error());
    // The token and the pending salt stay in place, so the user can type the password again.
    if (drop_key_if_it_opens_nothing(state)) co_return fail(std::string(INCORRECT_PASSWORD));

    if (auto saved = save_credentials(app.shell, secrets.token, *secrets.key); !saved) {
        co_return fail(saved.error());
    }
    state.pending_salt.replace(std::nullopt);
    rebuild_tray_menu(app);
    start_refresh_loop(app);
    // The window is closed only if it exists, and a failed close is ignored.
    if (app.shell.has_window(SETUP_WINDOW_LABEL)) (void)app.shell.close_window(SETUP_WINDOW_LABEL);
    co_return Result<void>{};
}

}  // namespace quorvane
