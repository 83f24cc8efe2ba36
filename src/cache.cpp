#include "cache.h"

#include "api_fetch.h"

namespace quorvane {

Result<void> refresh_snippets(AppState& state, std::string_view service_base_url) {
    const auto token = state.device_token.copy();
    const auto key = state.vault_key.copy();
    const std::shared_ptr<HttpClient> client = state.http_client;
    if (!token || !key) return fail("not_authenticated");

    auto list = fetch_all_snippets(*client, service_base_url, *token);
    if (!list) return fail(list.error());

    for (auto& record : *list) {
        if (!decrypt_snippet(*key, record.cipher, record.iv)) record.is_legacy = true;
    }
    state.snippets.replace(std::move(*list));
    return {};
}

}  // namespace quorvane
