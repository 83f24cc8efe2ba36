/*
 * Runs the blocking snippet refresh on the runtime's network pool and hands back its result, or
 * the join's own failure.
 */
#include "refresh_task.h"

#include "cache.h"

namespace quorvane {

Task<Result<void>> refresh_snippets(App& app) {
    auto refresh = [&app] { return refresh_snippets(app.state, app.service_base_url); };
    auto joined = co_await app.runtime.spawn_network(std::move(refresh));
    if (!joined) co_return fail(joined.error());
    co_return *joined;
}

}  // namespace quorvane
