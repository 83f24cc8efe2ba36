#pragma once
// The deep links a process was started with: the arguments whose scheme is
// one of the deep-link facility's, as the browser passes a callback URL.
#include <string>
#include <vector>

#include "app_context.h"

namespace quorvane {

// The facility's schemes from the configuration, in lower case; none when it has no settings.
std::vector<std::string> configured_deep_link_schemes(const AppConfiguration& config);

// The arguments after argv[0] whose scheme matches, in any letter case, in their order.
std::vector<std::string> deep_link_urls(const std::vector<std::string>& argv, const std::vector<std::string>& schemes);

}  // namespace quorvane
