#include "refresh_task.h"

#include "cache.h"

namespace quorvane {

Task<Result<void>> refresh_snippets(App& app) {
    auto joined = co_await app.runtime.spawn_blocking(
        [&app] { return refresh_snippets(app.state, app.service_base_url); });
    if (!joined) co_return fail(joined.error());
    co_return *joined;
}

}  // namespace quorvane
