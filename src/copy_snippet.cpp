#include "copy_snippet.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "clipboard_write.h"
#include "config.h"
#include "vault.h"
#include "wipe.h"

namespace quorvane {
namespace {

struct SnippetCopy {
    std::string title;
    std::vector<std::uint8_t> cipher;
    std::vector<std::uint8_t> iv;
    bool is_legacy = false;
};

std::optional<SnippetCopy> copy_first_with_id(AppState& state, std::int64_t id) {
    const auto list = state.snippets.lock();
    const auto found = std::ranges::find(*list, id, &CachedSnippet::id);
    if (found == list->end()) return std::nullopt;
    return SnippetCopy{found->title, found->cipher, found->iv, found->is_legacy};
}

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
        if (!*stored) return fail("not unlocked");
        key.emplace(**stored);
    }

    auto snippet = copy_first_with_id(state, id);
    if (!snippet) return fail("snippet not found");
    if (snippet->is_legacy) return fail("legacy_encrypted");

    auto text = decrypt_snippet(key->key, snippet->cipher, snippet->iv);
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
