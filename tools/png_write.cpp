/*
 * Builds PNG and ICO files in memory. encode_png_rgba prefixes each pixel row with a filter byte,
 * deflates the rows with zlib and wraps them in IHDR, IDAT and IEND chunks. encode_ico_with_png
 * puts such a PNG behind a one-entry icon directory. The helpers append big-endian PNG fields and
 * little-endian ICO fields to a growing byte vector.
 */
#include "png_write.h"

#include <string_view>

#include <zlib.h>

namespace quorvane::tools {
namespace {

void put_u32be(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void put_le(std::vector<std::uint8_t>& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void put_chunk(std::vector<std::uint8_t>& out, std::string_view type, std::span<const std::uint8_t> data) {
    put_u32be(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t type_at = out.size();
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), data.begin(), data.end());
    // The CRC covers the type and data but not the length, which is why the type's offset is kept.
    const uLong crc = crc32(0, out.data() + type_at, static_cast<uInt>(out.size() - type_at));
    put_u32be(out, static_cast<std::uint32_t>(crc));
}

}  // namespace

Result<std::vector<std::uint8_t>> encode_png_rgba(std::uint32_t width, std::uint32_t height,
                                          std::span<const std::uint8_t> rgba) {
    // Each row behind filter type 0 (none): the pictures are flat colour,
    // which deflate handles well without a filter.
    const std::size_t row = std::size_t{width} * 4;
    // Each raw row is width*4 bytes plus one filter byte; for example, width 3 gives 13 bytes per
    // row.
    std::vector<std::uint8_t> raw;
    raw.reserve((row + 1) * height);
    for (std::uint32_t y = 0; y < height; ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), rgba.begin() + y * row, rgba.begin() + (y + 1) * row);
    }
    // compressBound gives the largest possible output, and compress2 writes the true size back
    // into packed_size for the resize below.
    uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> packed(packed_size);
    if (compress2(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION) != Z_OK) {
        return fail("zlib compression failed");
    }
    packed.resize(packed_size);

    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    put_u32be(header, width);
    put_u32be(header, height);
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, adaptive filters, no interlace
    put_chunk(png, "IHDR", header);
    put_chunk(png, "IDAT", packed);
    put_chunk(png, "IEND", {});
    return png;
}

std::vector<std::uint8_t> encode_ico_with_png(std::uint32_t width, std::uint32_t height,
                                              std::span<const std::uint8_t> png) {
    std::vector<std::uint8_t> ico;
    put_le(ico, 0, 2);  // reserved
    put_le(ico, 1, 2);  // type: icon
    put_le(ico, 1, 2);  // one image
    // Any width or height of 256 or more is stored as 0; for example, 300 becomes 0, not 300 mod
    // 256.
    ico.push_back(static_cast<std::uint8_t>(width >= 256 ? 0 : width));  // 0 means 256
    ico.push_back(static_cast<std::uint8_t>(height >= 256 ? 0 : height));
    ico.push_back(0);   // no palette
    ico.push_back(0);   // reserved
    put_le(ico, 1, 2);  // colour planes
    put_le(ico, 32, 2); // bits per pixel
    put_le(ico, static_cast<std::uint32_t>(png.size()), 4);
    // The offset is 22 bytes: the 6-byte file header plus one 16-byte directory entry.
    put_le(ico, 6 + 16, 4);  // the image follows this one directory entry
    ico.insert(ico.end(), png.begin(), png.end());
    return ico;
}

}  // namespace quorvane::tools
