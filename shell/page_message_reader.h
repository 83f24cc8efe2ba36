#pragma once
// Reading the JSON text a page posts through the script bridge, bounded
// before anything walks it: the copy, the dump and the comparison of a JSON
// value recurse once a level, so a message nested deeply enough would end the
// program on its stack. Shared by every desktop that takes page messages as text.
#include <cstddef>
#include <string>
#include <string_view>

#include "result.h"
#include "shell.h"

namespace quorvane {

// Far above any real message, far below harm. The largest real one is a vault
// password submission, {"kind","name","args":{"password"}}: depth 2 and a few
// hundred bytes. 64 levels recurse a few kilobytes of stack at most; 1 MiB
// keeps a page from making the program hold hundreds of megabytes for one call.
inline constexpr std::size_t PAGE_MESSAGE_MAX_BYTES = std::size_t{1} << 20;
inline constexpr std::size_t PAGE_MESSAGE_MAX_DEPTH = 64;  // the message object itself is level 1

// The refusal of a message over PAGE_MESSAGE_MAX_BYTES, also for a desktop
// that can tell so before it has the text.
std::string page_message_too_large();

// The message's JSON object. Its length is checked first, then its depth in
// one pass that builds nothing and stops at the first level too many, and
// only then is it parsed. Refusals: page_message_too_large(), a message
// nested deeper than PAGE_MESSAGE_MAX_DEPTH, and text that is not a JSON
// object ("malformed bridge call: ...").
Result<Json> read_page_message(std::string_view text);

}  // namespace quorvane
