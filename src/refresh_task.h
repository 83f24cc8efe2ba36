#pragma once
#include "app.h"
#include "result.h"
#include "runtime.h"

namespace quorvane {

// The snippet refresh from inside a task: the blocking fetch runs on the run
// time's network pool, so neither a worker nor a thread that a paste waits for
// is held while the service answers.
Task<Result<void>> refresh_snippets(App& app);

}  // namespace quorvane
