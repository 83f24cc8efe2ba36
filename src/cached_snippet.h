#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvane {

// One snippet as the program keeps it in memory: still encrypted.
struct CachedSnippet {
    std::int64_t id = 0;
    std::string title;
    std::vector<std::uint8_t> cipher;  // ciphertext then the 16-byte tag; empty when its Base64 was malformed
    std::vector<std::uint8_t> iv;      // 12 bytes when well formed; empty when its Base64 was malformed
    std::vector<std::string> tags;
    std::optional<std::string> shortcut;
    bool is_legacy = false;  // the key of the fetch that built it does not open it

    bool operator==(const CachedSnippet&) const = default;
};

}  // namespace quorvane
