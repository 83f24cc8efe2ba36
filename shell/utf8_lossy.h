#pragma once
#include <string>
#include <string_view>

namespace quorvane {

// `bytes` as well-formed UTF-8: each ill-formed sequence (its maximal subpart,
// as the Unicode standard recommends) becomes U+FFFD REPLACEMENT CHARACTER.
std::string utf8_lossy(std::string_view bytes);

}  // namespace quorvane
