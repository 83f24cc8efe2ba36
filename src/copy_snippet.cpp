/*
 * Copies one cached snippet's plaintext to the clipboard. The vault key is copied out under its
 * lock into a holder that wipes it on destruction. The snippet is copied out of the cache, then
 * decrypted. The plaintext is written to the clipboard and wiped. A notification naming the title
 * follows.
 */
#include "copy_snippet.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "clipboard_write.h"
#include "config.h"
#include "snippet_lookup.h"
#include "vault.h"
#include "wipe.h"

namespace quorvane {
namespace {

// The copied key is wiped however the step ends.
struct KeyCopy {
    VaultKey key;
    ~KeyCopy() { wipe(key); }
};

}  // namespace

Result<std::string> copy_snippet(std::int64_t id, App& app, AppState& state) {
    std::optional<KeyCopy> key;
    {
        const auto stored = state.vault_key.lock();
        // The guarded value is an optional key; an empty one means the vault is not unlocked.
        if (!*stored) return fail("not unlocked");
        key.emplace(**stored);
    }

    auto snippet = copy_first_with_id(state, id);
    if (!snippet) return fail("snippet not found");
    if (snippet->is_legacy) return fail("legacy_encrypted");

    auto text = decrypt_snippet(key->key, snippet->cipher, snippet->iv);
    // The key copy is wiped as soon as decryption ends, before the clipboard retries can wait.
    key.reset();
    if (!text) return fail(text.error());

    const auto written = write_clipboard_text(app.shell, state, *text);
    wipe_and_release(*text);
    if (!written) return fail(written.error());

    std::string body(COPIED_NOTIFICATION_PREFIX);
    body += snippet->title;
    (void)app.shell.notify(PRODUCT_NAME, body);
    return std::move(snippet->title);
}

}  // namespace quorvane
