/*
 * Provides hex conversion in both directions, byte and text conversion, and reading of JSON
 * testdata relative to QUORVANE_TESTDATA_DIR.
 */
#pragma once
// Helpers shared by the tests of the vault's building blocks.
#include <cstdint>
#include <fstream>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace quorvane::test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes from_hex(std::string_view hex) {
    // Throws on odd length or a non-hex digit, so a mistyped test vector fails loudly instead of
    // giving short data.
    if (hex.size() % 2) throw std::invalid_argument("odd hex length");
    auto nibble = [](char c) -> std::uint8_t {
        if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
        if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
        if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
        throw std::invalid_argument("bad hex digit");
    };
    Bytes out;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        // High nibble first: "fb" gives 15 << 4 | 11 = 0xFB.
        out.push_back(static_cast<std::uint8_t>(nibble(hex[i]) << 4 | nibble(hex[i + 1])));
    }
    return out;
}

inline std::string to_hex(std::span<const std::uint8_t> bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (auto b : bytes) {
        // Always lower case and two digits per byte, so expected hex in tests must be written in
        // lower case.
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

inline Bytes bytes_of(std::string_view s) { return Bytes(s.begin(), s.end()); }

inline std::string text_of(std::span<const std::uint8_t> b) { return std::string(b.begin(), b.end()); }

inline std::string testdata_path(std::string_view relative) {
    return std::string(QUORVANE_TESTDATA_DIR) + "/" + std::string(relative);
}

inline nlohmann::json read_json(std::string_view relative) {
    std::ifstream in(testdata_path(relative));
    // A missing file throws with its full path; a parse error comes from nlohmann::json::parse as
    // its own exception.
    if (!in) throw std::runtime_error("cannot open " + testdata_path(relative));
    return nlohmann::json::parse(in);
}

}  // namespace quorvane::test
