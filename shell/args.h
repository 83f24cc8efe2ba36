#pragma once
// Taking a command's arguments out of the page's JSON object. The texts of
// these refusals are the shell's own; they name the key and the command.
#include <cstdint>
#include <string>
#include <string_view>

#include "result.h"
#include "shell.h"

namespace quorvane {

// A JSON number written as an integer within the signed 64-bit range; 7.0,
// 7e0, "7", 2^63 and a missing key are refused.
Result<std::int64_t> take_int64_arg(const CommandCall& call, std::string_view key);

// A JSON string.
Result<std::string> take_string_arg(const CommandCall& call, std::string_view key);

// The refusal of a name that is not a command.
std::string command_not_found(std::string_view name);

}  // namespace quorvane
