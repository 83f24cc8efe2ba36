// Strict decoding admits exactly one text per byte string: whatever decodes
// must encode back to the very same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base64.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto decoded = quorvane::base64_decode(text);
    if (!decoded) {
        if (decoded.error().empty()) std::abort();
        return 0;
    }
    if (quorvane::base64_encode(*decoded) != text) std::abort();
    return 0;
}
