#include "base64.h"

#include <array>
#include <cstddef>

namespace quorvane {
namespace {

constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Any bit at or above 24 marks a character outside the alphabet ("=" included:
// the padding is handled apart, in the last quantum only).
constexpr std::uint32_t BAD = 0xFF00'0000;

// One table per position in a quantum, each holding the character's six bits
// already shifted into place, so a quantum decodes with four loads and ORs and
// one test for all four characters.
using Table = std::array<std::uint32_t, 256>;

constexpr Table make_table(unsigned shift) {
    Table t{};
    for (auto& v : t) v = BAD;
    for (std::uint32_t i = 0; i < 64; ++i) {
        t[static_cast<unsigned char>(ALPHABET[i])] = i << shift;
    }
    return t;
}

constexpr Table T0 = make_table(18);
constexpr Table T1 = make_table(12);
constexpr Table T2 = make_table(6);
constexpr Table T3 = make_table(0);

std::uint32_t at(const Table& t, std::string_view text, std::size_t i) {
    return t[static_cast<unsigned char>(text[i])];
}

// Called only once decoding has failed, so the fast path need not track where.
std::string describe_bad_char(std::string_view text, std::size_t from) {
    for (std::size_t i = from; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '=') return "invalid padding";
        if (T3[c] & BAD) {
            return "invalid byte " + std::to_string(c) + " at offset " + std::to_string(i);
        }
    }
    return "invalid padding";
}

}  // namespace

std::string base64_encode(std::span<const std::uint8_t> bytes) {
    std::string out;
    out.resize((bytes.size() + 2) / 3 * 4);
    char* o = out.data();
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t v = std::uint32_t{bytes[i]} << 16 | std::uint32_t{bytes[i + 1]} << 8 | bytes[i + 2];
        *o++ = ALPHABET[v >> 18];
        *o++ = ALPHABET[(v >> 12) & 63];
        *o++ = ALPHABET[(v >> 6) & 63];
        *o++ = ALPHABET[v & 63];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest == 1) {
        const std::uint32_t v = std::uint32_t{bytes[i]} << 16;
        *o++ = ALPHABET[v >> 18];
        *o++ = ALPHABET[(v >> 12) & 63];
        *o++ = '=';
        *o++ = '=';
    } else if (rest == 2) {
        const std::uint32_t v = std::uint32_t{bytes[i]} << 16 | std::uint32_t{bytes[i + 1]} << 8;
        *o++ = ALPHABET[v >> 18];
        *o++ = ALPHABET[(v >> 12) & 63];
        *o++ = ALPHABET[(v >> 6) & 63];
        *o++ = '=';
    }
    return out;
}

Result<std::vector<std::uint8_t>> base64_decode(std::string_view text) {
    if (text.size() % 4 != 0) return fail("invalid length");
    if (text.empty()) return std::vector<std::uint8_t>{};

    const std::size_t last = text.size() - 4;  // start of the final quantum
    std::size_t pad = 0;
    if (text[text.size() - 1] == '=') pad = text[text.size() - 2] == '=' ? 2 : 1;

    std::vector<std::uint8_t> out(last / 4 * 3 + 3 - pad);
    std::uint8_t* o = out.data();

    // Every full quantum but the last; errors are accumulated and located later.
    std::uint32_t bad = 0;
    for (std::size_t i = 0; i < last; i += 4) {
        const std::uint32_t v = at(T0, text, i) | at(T1, text, i + 1) | at(T2, text, i + 2) | at(T3, text, i + 3);
        bad |= v;
        o[0] = static_cast<std::uint8_t>(v >> 16);
        o[1] = static_cast<std::uint8_t>(v >> 8);
        o[2] = static_cast<std::uint8_t>(v);
        o += 3;
    }
    if (bad & BAD) return fail(describe_bad_char(text, 0));

    const std::size_t i = last;
    std::uint32_t v = at(T0, text, i) | at(T1, text, i + 1);
    if (pad < 2) v |= at(T2, text, i + 2);
    if (pad < 1) v |= at(T3, text, i + 3);
    if (v & BAD) return fail(describe_bad_char(text, i));
    // Canonical form only: the bits that fall past the last whole byte must be zero.
    if ((pad == 2 && (v & 0xFFFF)) || (pad == 1 && (v & 0xFF))) return fail("non-zero trailing bits");

    o[0] = static_cast<std::uint8_t>(v >> 16);
    if (pad < 2) o[1] = static_cast<std::uint8_t>(v >> 8);
    if (pad < 1) o[2] = static_cast<std::uint8_t>(v);
    return out;
}

}  // namespace quorvane
