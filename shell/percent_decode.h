#pragma once
#include <string>
#include <string_view>

namespace quorvane {

// Decodes every "%" followed by two hex digits into its byte; any other "%"
// stays as it is. The result is made well-formed UTF-8 (see utf8_lossy).
std::string percent_decode_lossy(std::string_view text);

}  // namespace quorvane
