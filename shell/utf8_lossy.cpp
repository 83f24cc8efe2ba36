#include "utf8_lossy.h"

#include <cstdint>

namespace quorvane {
namespace {

constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";

// The length of a sequence starting with `lead` and the allowed range of its
// second byte (narrower where it rules out overlong forms, surrogates and
// code points above U+10FFFF); 0 for a byte that cannot start a sequence.
struct Lead {
    int width;
    std::uint8_t lo, hi;
};

Lead classify(std::uint8_t lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return {2, 0x80, 0xBF};
    if (lead == 0xE0) return {3, 0xA0, 0xBF};
    if (lead == 0xED) return {3, 0x80, 0x9F};
    if (lead >= 0xE1 && lead <= 0xEF) return {3, 0x80, 0xBF};
    if (lead == 0xF0) return {4, 0x90, 0xBF};
    if (lead >= 0xF1 && lead <= 0xF3) return {4, 0x80, 0xBF};
    if (lead == 0xF4) return {4, 0x80, 0x8F};
    return {0, 0, 0};
}

}  // namespace

std::string utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<std::uint8_t>(bytes[i]);
        if (lead < 0x80) {
            out += static_cast<char>(lead);
            ++i;
            continue;
        }
        const Lead l = classify(lead);
        std::size_t n = 1;  // bytes of the sequence that are acceptable so far
        if (l.width > 0) {
            for (; n < static_cast<std::size_t>(l.width) && i + n < bytes.size(); ++n) {
                const auto b = static_cast<std::uint8_t>(bytes[i + n]);
                const bool ok = n == 1 ? (b >= l.lo && b <= l.hi) : (b & 0xC0) == 0x80;
                if (!ok) break;
            }
        }
        if (l.width > 0 && n == static_cast<std::size_t>(l.width)) {
            out.append(bytes.substr(i, n));
        } else {
            out.append(REPLACEMENT);
        }
        i += n;
    }
    return out;
}

}  // namespace quorvane
