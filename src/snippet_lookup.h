#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "state.h"

namespace quorvane {

// What the copy paths need of one cached snippet, copied out under the lock.
struct SnippetCopy {
    std::string title;
    std::vector<std::uint8_t> cipher;
    std::vector<std::uint8_t> iv;
    bool is_legacy = false;
};

// The first cached snippet with this id, in list order.
std::optional<SnippetCopy> copy_first_with_id(AppState& state, std::int64_t id);

}  // namespace quorvane
