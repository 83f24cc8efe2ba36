#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvane {

// application/x-www-form-urlencoded serialisation of one name or value (its
// UTF-8 bytes): ASCII letters, digits and "*-._" stay, a space becomes "+",
// every other byte "%XX" with upper-case hex digits.
std::string form_urlencode(std::string_view text);

using FormPair = std::pair<std::string, std::string>;  // name, value

// application/x-www-form-urlencoded parsing as the WHATWG URL Standard does it:
// split at every "&", empty pieces skipped, each piece split at its first "="
// (none: the value is empty), "+" read as a space, "%XX" decoded (any other
// "%" kept), then ill-formed UTF-8 replaced by U+FFFD. Pairs in order, repeats kept.
std::vector<FormPair> form_urlencoded_parse(std::string_view input);

}  // namespace quorvane
