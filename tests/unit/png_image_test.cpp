/*
 * Builds small PNG files with zlib: the signature, then IHDR, one IDAT and IEND, each chunk
 * carrying its length and CRC. It checks that decode_png_image returns the width, the height and
 * top-down 8-bit RGBA pixels, adding alpha 255 to grey and RGB images. It also decodes the
 * program's tray icon, and checks that damaged or foreign input fails with the decoder's own
 * non-empty message.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "icons.h"
#include "tray_icon.h"

namespace quorvane {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes most significant byte first, as PNG lengths, sizes and CRCs require.
void put_be32(Bytes& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// The CRC covers the type and the data but not the length, so start marks the offset just past the
// length.
void put_chunk(Bytes& out, const char* type, const Bytes& data) {
    put_be32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put_be32(out, static_cast<std::uint32_t>(crc32(0, &out[start], static_cast<uInt>(out.size() - start))));
}

// An 8-bit, non-interlaced PNG of the given colour type (0 grey, 2 RGB, 6 RGBA)
// from its rows' samples, every row unfiltered.
Bytes make_png(std::uint32_t width, std::uint32_t height, std::uint8_t colour_type, const Bytes& samples) {
    // Colour type 0 has one channel, 2 has three, and any other value is treated as RGBA with
    // four.
    const std::size_t channels = colour_type == 0 ? 1 : colour_type == 2 ? 3 : 4;
    const std::size_t row = width * channels;
    Bytes raw;
    for (std::uint32_t y = 0; y < height; ++y) {
        // Filter type 0 (none) before each row; samples must hold height × row bytes.
        raw.push_back(0);
        raw.insert(raw.end(), samples.begin() + y * row, samples.begin() + (y + 1) * row);
    }
    // compressBound gives the worst-case size, and compress shrinks size to the bytes actually
    // written.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    Bytes compressed(size);
    EXPECT_EQ(compress(compressed.data(), &size, raw.data(), static_cast<uLong>(raw.size())), Z_OK);
    compressed.resize(size);

    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    put_be32(header, width);
    put_be32(header, height);
    // Bit depth 8, the colour type, then deflate compression, adaptive filtering and no interlace,
    // all given as 0 except the depth and type.
    header.insert(header.end(), {8, colour_type, 0, 0, 0});
    put_chunk(png, "IHDR", header);
    put_chunk(png, "IDAT", compressed);
    put_chunk(png, "IEND", {});
    return png;
}

TEST(PngImage, RgbGetsOpaqueAlphaAndRowPaddingIsSkipped) {
    // 3 x 2 RGB: 9 bytes a row, which the decoder pads to 12.
    const Bytes samples = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
    const auto image = decode_png_image(make_png(3, 2, 2, samples));
    ASSERT_TRUE(image.has_value()) << image.error();
    EXPECT_EQ(image->width, 3u);
    EXPECT_EQ(image->height, 2u);
    EXPECT_EQ(image->pixels, (Bytes{1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255,  //
                                    10, 11, 12, 255, 13, 14, 15, 255, 16, 17, 18, 255}));
}

TEST(PngImage, RgbaKeptAsWrittenRowsFromTheTop) {
    // Colour under zero alpha survives: the pixels are not premultiplied.
    const Bytes samples = {255, 0, 0, 255, 0, 255, 0, 0, 0, 0, 255, 128, 9, 8, 7, 1};
    const auto image = decode_png_image(make_png(2, 2, 6, samples));
    ASSERT_TRUE(image.has_value()) << image.error();
    EXPECT_EQ(image->width, 2u);
    EXPECT_EQ(image->height, 2u);
    EXPECT_EQ(image->pixels, samples);

    // A grey sample is copied into R, G and B, with alpha 255.
    const auto grey = decode_png_image(make_png(2, 1, 0, {0x20, 0xf0}));
    ASSERT_TRUE(grey.has_value()) << grey.error();
    EXPECT_EQ(grey->pixels, (Bytes{0x20, 0x20, 0x20, 255, 0xf0, 0xf0, 0xf0, 255}));
}

TEST(PngImage, TheProgramsTrayPicture) {
    const auto image = decode_png_image(TRAY_ICON_PNG);
    ASSERT_TRUE(image.has_value()) << image.error();
    EXPECT_EQ(image->width, 32u);
    EXPECT_EQ(image->height, 32u);
    // Four bytes a pixel with no row padding: 32 × 32 × 4 = 4096.
    EXPECT_EQ(image->pixels.size(), 32u * 32u * 4u);
}

TEST(PngImage, BrokenInputFailsWithTheDecodersMessage) {
    const Bytes good = make_png(3, 2, 2, Bytes(18, 7));
    Bytes truncated(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
    // The IHDR CRC starts at 8 signature bytes + 4 length + 4 type + 13 data = 29.
    Bytes bad_crc = good;
    bad_crc[29] ^= 0xff;  // IHDR's CRC
    const std::string gif = "GIF89a\x01\x00\x01\x00\x00\x00\x00;";
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"empty", {}},
        {"truncated", truncated},
        {"damaged header", bad_crc},
        {"a GIF", Bytes(gif.begin(), gif.end())},
        {"text", Bytes{'h', 'e', 'l', 'l', 'o'}},
    };
    // Every kind of bad input must fail with some message, not an empty one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto image = decode_png_image(c.bytes);
        ASSERT_FALSE(image.has_value());
        EXPECT_FALSE(image.error().empty());
    }
    // The decoder's own words, not one text for every failure.
    EXPECT_NE(decode_png_image(bad_crc).error().find("CRC"), std::string::npos);
}

}  // namespace
}  // namespace quorvane
