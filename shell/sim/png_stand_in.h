#pragma once
// The simulated desktop's PNG "decoder": a stand-in that reads only the image
// size. Bytes that start with the PNG signature and an IHDR chunk give an image
// of that size with every pixel zero (transparent black); anything else fails.
// The pixels of a real picture are the desktop backends' business.
#include <cstdint>
#include <span>

#include "shell.h"

namespace quorvane {

// Sizes above this, in either direction, are refused rather than allocated.
inline constexpr std::uint32_t PNG_STAND_IN_MAX_SIDE = 8192;

Result<RgbaImage> decode_png_size_only(std::span<const std::uint8_t> png);

}  // namespace quorvane
