#pragma once
#include <expected>
#include <string>

namespace quorvane {

// Every fallible operation reports its failure as a plain text, passed on
// unchanged or compared whole by callers.
template <class T = void>
using Result = std::expected<T, std::string>;

inline std::unexpected<std::string> fail(std::string text) {
    return std::unexpected<std::string>(std::move(text));
}

}  // namespace quorvane
