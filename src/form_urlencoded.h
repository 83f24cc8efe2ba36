#pragma once
#include <string>
#include <string_view>

namespace quorvane {

// application/x-www-form-urlencoded serialisation of one name or value (its
// UTF-8 bytes): ASCII letters, digits and "*-._" stay, a space becomes "+",
// every other byte "%XX" with upper-case hex digits.
std::string form_urlencode(std::string_view text);

}  // namespace quorvane
