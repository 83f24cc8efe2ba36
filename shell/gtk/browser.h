#pragma once
// The desktop's default handler for an address (the browser for https). Any thread.
#include <string_view>

#include "result.h"

namespace quorvane {

Result<void> open_in_default_handler(std::string_view url);

}  // namespace quorvane
