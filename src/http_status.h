#pragma once
#include <optional>
#include <string_view>

namespace quorvane {

// The standard reason phrase of an HTTP status code (RFC 9110 and the RFCs
// that register further codes), or none for a code that has none.
std::optional<std::string_view> reason_phrase(int status);

}  // namespace quorvane
