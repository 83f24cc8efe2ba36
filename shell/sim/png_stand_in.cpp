/*
 * Checks that the bytes begin with the PNG signature and an IHDR chunk, reads the big-endian width
 * and height that follow the chunk type, and returns an RGBA image of that size with every pixel
 * zero. Nothing past the width and height is read, so later IHDR fields, CRCs and other chunks are
 * never checked.
 */
#include "png_stand_in.h"

#include <algorithm>
#include <array>

namespace quorvane {
namespace {

constexpr std::array<std::uint8_t, 8> PNG_SIGNATURE = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// The span must hold at least four bytes; the first byte is the most significant.
std::uint32_t read_be32(std::span<const std::uint8_t> bytes) {
    return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 | std::uint32_t{bytes[2]} << 8 |
           std::uint32_t{bytes[3]};
}

}  // namespace

Result<RgbaImage> decode_png_size_only(std::span<const std::uint8_t> png) {
    if (png.size() < PNG_SIGNATURE.size() || !std::equal(PNG_SIGNATURE.begin(), PNG_SIGNATURE.end(), png.begin()))
        return fail("not a PNG file: bad signature");
    // The first chunk must be IHDR: length 13, then width and height.
    constexpr std::size_t ihdr_end = 8 + 4 + 4 + 8;
    // ihdr_end is 24: eight signature bytes, a four-byte length, a four-byte type, then four bytes
    // each of width and height. The size test comes first, so the reads that follow stay in range.
    if (png.size() < ihdr_end || read_be32(png.subspan(8, 4)) != 13 ||
        !std::equal(png.begin() + 12, png.begin() + 16, "IHDR"))
        return fail("not a PNG file: no IHDR chunk");
    const std::uint32_t width = read_be32(png.subspan(16, 4));
    const std::uint32_t height = read_be32(png.subspan(20, 4));
    if (width == 0 || height == 0 || width > PNG_STAND_IN_MAX_SIDE || height > PNG_STAND_IN_MAX_SIDE)
        return fail("unsupported PNG size");
    RgbaImage image;
    image.width = width;
    image.height = height;
    // Four bytes per pixel. The side limit caps this at 8192 × 8192 × 4 bytes.
    image.pixels.assign(std::size_t{width} * height * 4, 0);
    return image;
}

}  // namespace quorvane
