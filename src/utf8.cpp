/*
 * Validates UTF-8 sequence by sequence and stops at the first fault. Runs of ASCII are skipped
 * eight bytes at a time. Each multi-byte sequence is judged by its lead byte, a narrowed range for
 * the second byte, and continuation bytes after that. The invalid and incomplete helpers build the
 * error texts.
 */
#include "utf8.h"

#include <cstddef>
#include <cstring>
#include <string>

namespace quorvane {
namespace {

Result<void> invalid(std::size_t n, std::size_t index) {
    return fail("invalid utf-8 sequence of " + std::to_string(n) + " bytes from index " + std::to_string(index));
}

Result<void> incomplete(std::size_t index) {
    return fail("incomplete utf-8 byte sequence from index " + std::to_string(index));
}

bool is_continuation(std::uint8_t b) { return (b & 0xC0) == 0x80; }

}  // namespace

Result<void> validate_utf8(std::span<const std::uint8_t> bytes) {
    const std::uint8_t* p = bytes.data();
    const std::size_t size = bytes.size();
    std::size_t i = 0;
    while (i < size) {
        // Snippets are mostly ASCII: skip it eight bytes at a time.
        while (i + 8 <= size) {
            std::uint64_t word;
            std::memcpy(&word, p + i, 8);
            // memcpy reads the word without any alignment demand, and any byte with its high bit
            // set stops the skip.
            if (word & 0x8080'8080'8080'8080ULL) break;
            i += 8;
        }
        if (i >= size) break;
        const std::uint8_t lead = p[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }

        std::size_t width;
        // Only the second byte's range is narrowed; that alone rules out overlong forms,
        // surrogates and values above U+10FFFF.
        std::uint8_t lo = 0x80, hi = 0xBF;  // allowed range of the second byte
        if (lead >= 0xC2 && lead <= 0xDF) {
            width = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            width = 3;
            if (lead == 0xE0) lo = 0xA0;  // overlong
            if (lead == 0xED) hi = 0x9F;  // surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            width = 4;
            if (lead == 0xF0) lo = 0x90;  // overlong
            if (lead == 0xF4) hi = 0x8F;  // above U+10FFFF
        } else {
            // Lead bytes 0x80–0xC1 and 0xF5–0xFF start no sequence.
            return invalid(1, i);
        }

        if (i + 1 >= size) return incomplete(i);
        if (p[i + 1] < lo || p[i + 1] > hi) return invalid(1, i);
        for (std::size_t k = 2; k < width; ++k) {
            if (i + k >= size) return incomplete(i);
            // k counts the lead and the accepted continuations: for E2 82 41, k is 2, giving "2
            // bytes".
            if (!is_continuation(p[i + k])) return invalid(k, i);
        }
        i += width;
    }
    return {};
}

Result<void> validate_utf8(std::string_view text) {
    return validate_utf8(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace quorvane
