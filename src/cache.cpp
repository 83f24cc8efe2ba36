#include "cache.h"

#include "api_fetch.h"

namespace quorvane {

Result<void> refresh_snippets(AppState& state, std::string_view service_base_url) {
    // Noted before the token and the key: a sign-out clears them before it
    // counts, so a refresh that copied them has seen the old count.
    const auto generation = state.session_generation.load();
    const auto token = state.device_token.copy();
    const auto key = state.vault_key.copy();
    const std::shared_ptr<HttpClient> client = state.http_client;
    if (!token || !key) return fail("not_authenticated");

    auto list = fetch_all_snippets(*client, service_base_url, *token);
    if (!list) return fail(list.error());

    for (auto& record : *list) {
        if (!decrypt_snippet(*key, record.cipher, record.iv)) record.is_legacy = true;
    }
    {
        // Checked under the lock that end_session empties the list with, so
        // the list is either dropped here or emptied after this.
        const auto cached = state.snippets.lock();
        if (state.session_generation.load() != generation) return fail(std::string(SESSION_ENDED_ERROR));
        cached->swap(*list);
    }
    return {};  // the old list goes after the lock
}

}  // namespace quorvane
