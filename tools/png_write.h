#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "result.h"

namespace quorvane::tools {

// An 8-bit RGBA PNG of the pixels (rows from the top), compressed with zlib.
Result<std::vector<std::uint8_t>> encode_png_rgba(std::uint32_t width, std::uint32_t height,
                                          std::span<const std::uint8_t> rgba);

// An icon file holding one image stored as PNG.
std::vector<std::uint8_t> encode_ico_with_png(std::uint32_t width, std::uint32_t height,
                                              std::span<const std::uint8_t> png);

}  // namespace quorvane::tools
