#pragma once
#include <string_view>

#include "app_context.h"
#include "result.h"

namespace quorvane {

// Reads MAJOR.MINOR.PATCH[-PRE-RELEASE][+BUILD] by the Semantic Versioning 2.0
// grammar: numbers without leading zeros, identifiers of [0-9A-Za-z-], numeric
// pre-release identifiers without leading zeros.
Result<SemanticVersion> parse_semantic_version(std::string_view text);

}  // namespace quorvane
