#pragma once
#include <string_view>

namespace quorvane {

// Writes one diagnostic line to standard error in a single write, so lines
// from several threads never interleave. Never pass a secret.
void write_diagnostic(std::string_view line);

}  // namespace quorvane
