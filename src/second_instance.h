#pragma once
#include <string>
#include <vector>

#include "app.h"

namespace quorvane {

// Called on the event loop with the arguments and working directory of a
// later start of the program. Sign-in callbacks are not taken yet, so the
// hand-over is dropped.
void handle_second_instance(App& app, std::vector<std::string> args, std::string cwd);

}  // namespace quorvane
