#include <cstdint>

#include "tray.h"

namespace quorvane {
namespace {

bool starts_code_point(char byte) { return (static_cast<std::uint8_t>(byte) & 0xC0) != 0x80; }

}  // namespace

// Counts code points by their first bytes, so the cut never splits a sequence.
std::string truncate_label(std::string_view text, std::size_t max_chars) {
    if (max_chars == 0) return {};
    std::size_t count = 0;
    std::size_t cut = text.size();  // where the (max_chars)th code point begins
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!starts_code_point(text[i])) continue;
        if (count == max_chars - 1) cut = i;
        ++count;
    }
    if (count <= max_chars) return std::string(text);
    std::string shortened(text.substr(0, cut));
    shortened += "\xE2\x80\xA6";  // U+2026
    return shortened;
}

}  // namespace quorvane
