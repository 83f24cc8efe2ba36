/*
 * Finds a cached snippet by id under the snippets lock and copies out what a copy needs, so the
 * lock is released on return.
 */
#include "snippet_lookup.h"

#include <algorithm>

namespace quorvane {

std::optional<SnippetCopy> copy_first_with_id(AppState& state, std::int64_t id) {
    const auto list = state.snippets.lock();
    const auto found = std::ranges::find(*list, id, &CachedSnippet::id);
    if (found == list->end()) return std::nullopt;
    return SnippetCopy{found->title, found->cipher, found->iv, found->is_legacy};
}

}  // namespace quorvane
