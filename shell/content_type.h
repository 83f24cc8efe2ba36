#pragma once
#include <string_view>

namespace quorvane {

// The Content-Type for a served page: what the content itself shows where it
// is recognisably something other than text, otherwise what the key's
// extension says, and "text/html" for an extension without a known type.
std::string_view content_type_for(std::string_view key, std::string_view content);

}  // namespace quorvane
