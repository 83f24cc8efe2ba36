/*
 * Checks the built-in icons pixel by pixel against a design written here as sets of white and
 * transparent coordinates on a coral background. The tray icon is a PNG, read by a small decoder
 * that checks chunk CRCs, inflates the data with zlib and undoes the row filters. The window icon
 * is raw RGBA. The packaging files on disk are then compared with these: the 32 px PNG byte for
 * byte, icon.ico through its header and embedded PNG, and the larger PNGs by sampling points of
 * the scaled design.
 */
#include "icons.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <utility>
#include <vector>

namespace quorvane {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Pixel = std::pair<int, int>;  // x, y

// Once decoded, rgba holds 4 bytes per pixel, row after row.
struct Image {
    std::uint32_t width = 0, height = 0;
    Bytes rgba;
};

// Reads a big-endian 32-bit number, the byte order PNG uses for lengths, sizes and CRCs; bytes 00
// 00 00 20 give 32.
std::uint32_t be32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// Paeth prediction for PNG filter 4: p = a + b - c, and the neighbour nearest p wins, with ties
// going first to a, then to b. With a 10, b 20 and c 15, p is 15 and the distances are 5, 5 and 0,
// so c wins.
int paeth(int a, int b, int c) {
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// A decoder for 8-bit RGBA, non-interlaced PNG: enough for our pictures, and
// independent of the encoder that wrote them.
Image decode_png(std::span<const std::uint8_t> png) {
    static constexpr std::uint8_t SIGNATURE[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Image image;
    if (png.size() < 8 || !std::equal(std::begin(SIGNATURE), std::end(SIGNATURE), png.begin())) {
        ADD_FAILURE() << "no PNG signature";
        return image;
    }
    Bytes idat;
    bool ended = false;
    // A chunk is 4 bytes of length, 4 of type, the data and a 4-byte CRC, hence the 12. The loop
    // stops after IEND, at a chunk that would run past the end, or when fewer than 12 bytes
    // remain.
    for (std::size_t at = 8; at + 12 <= png.size() && !ended;) {
        const std::uint32_t length = be32(&png[at]);
        if (at + 12 + length > png.size()) break;
        const std::string type(reinterpret_cast<const char*>(&png[at + 4]), 4);
        const std::uint8_t* data = &png[at + 8];
        // The CRC covers the type and the data, so it starts at the type and runs length + 4
        // bytes.
        EXPECT_EQ(crc32(0, &png[at + 4], length + 4), be32(data + length)) << type << " CRC";
        if (type == "IHDR") {
            image.width = be32(data);
            image.height = be32(data + 4);
            EXPECT_EQ(data[8], 8);   // bit depth
            EXPECT_EQ(data[9], 6);   // RGBA
            EXPECT_EQ(data[12], 0);  // no interlace
        } else if (type == "IDAT") {
            // Image data may be split over several IDAT chunks; only their concatenation forms one
            // zlib stream.
            idat.insert(idat.end(), data, data + length);
        } else if (type == "IEND") {
            ended = true;
        }
        at += 12 + length;
    }
    EXPECT_TRUE(ended) << "no IEND";
    const std::size_t stride = std::size_t{image.width} * 4;
    // Each raw row is one filter-type byte plus width * 4 bytes, so a 32 x 32 image must inflate
    // to exactly 129 * 32 = 4128 bytes.
    Bytes raw((stride + 1) * image.height);
    uLongf raw_size = raw.size();
    if (uncompress(raw.data(), &raw_size, idat.data(), idat.size()) != Z_OK || raw_size != raw.size()) {
        ADD_FAILURE() << "IDAT does not inflate to the image size";
        return image;
    }
    image.rgba.resize(stride * image.height);
    for (std::size_t y = 0; y < image.height; ++y) {
        const std::uint8_t filter = raw[y * (stride + 1)];
        const std::uint8_t* in = &raw[y * (stride + 1) + 1];
        std::uint8_t* out = &image.rgba[y * stride];
        // The first row has no row above, so b and c count as 0 there.
        const std::uint8_t* up = y ? out - stride : nullptr;
        for (std::size_t i = 0; i < stride; ++i) {
            // a is the same byte of the pixel to the left (4 bytes back), b the byte above and c
            // the byte above-left; each is 0 outside the image.
            const int a = i >= 4 ? out[i - 4] : 0, b = up ? up[i] : 0, c = up && i >= 4 ? up[i - 4] : 0;
            const int predictor = filter == 0 ? 0 : filter == 1 ? a : filter == 2 ? b : filter == 3 ? (a + b) / 2 : paeth(a, b, c);
            EXPECT_LE(filter, 4);
            // The cast wraps the sum modulo 256, which is how a PNG filter is undone.
            out[i] = static_cast<std::uint8_t>(in[i] + predictor);
        }
    }
    return image;
}

Bytes read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Adds the set turned by 180 degrees: (x, y) also sets (size-1-x, size-1-y), so (13, 4) gives (18,
// 27) at size 32. The loop walks a copy, so inserting into half does not disturb it.
std::set<Pixel> with_turned_copy(std::set<Pixel> half, int size) {
    for (auto [x, y] : std::set<Pixel>(half)) half.insert({size - 1 - x, size - 1 - y});
    return half;
}

void add_row(std::set<Pixel>& s, int y, int x0, int x1) {
    for (int x = x0; x <= x1; ++x) s.insert({x, y});
}

// The 22 white pixels of the 16 px icon; the shape matches itself when turned 180 degrees, as (12,
// 4) and (3, 11) show.
std::set<Pixel> window_icon_white() {
    std::set<Pixel> s;
    add_row(s, 2, 6, 9);
    for (int x : {4, 5, 10, 11}) s.insert({x, 3});
    for (int y : {4, 5, 6}) s.insert({12, y});
    for (int y : {9, 10, 11}) s.insert({3, y});
    for (int x : {4, 5, 10, 11}) s.insert({x, 12});
    add_row(s, 13, 6, 9);
    return s;
}

// The upper half of the ring, rows 4 to 12, is 42 pixels. The turned copy supplies rows 19 to 27,
// for 84 in all.
std::set<Pixel> tray_icon_white() {
    std::set<Pixel> upper;
    add_row(upper, 4, 13, 18);
    add_row(upper, 5, 11, 20);
    add_row(upper, 6, 9, 12);
    add_row(upper, 6, 19, 22);
    add_row(upper, 7, 8, 10);
    add_row(upper, 7, 21, 23);
    add_row(upper, 8, 8, 9);
    add_row(upper, 8, 22, 23);
    for (int y = 9; y <= 12; ++y) add_row(upper, y, 23, 24);
    return with_turned_copy(upper, 32);
}

// Each cut corner is a 3-pixel run along the top or bottom edge plus 2 more pixels down the side
// column, 5 per corner and 20 in all.
std::set<Pixel> tray_icon_corners() {
    std::set<Pixel> s;
    for (int y : {0, 31}) {
        add_row(s, y, 0, 2);
        add_row(s, y, 29, 31);
    }
    for (int y : {1, 2, 29, 30}) {
        s.insert({0, y});
        s.insert({31, y});
    }
    return s;
}

// Every pixel is exactly transparent, white or the coral background.
void expect_picture(std::span<const std::uint8_t> rgba, int size, const std::set<Pixel>& white,
                    const std::set<Pixel>& transparent) {
    // A size x size picture has size * size * 4 bytes; 16 px gives 1024.
    ASSERT_EQ(rgba.size(), std::size_t(size * size * 4));
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const std::uint8_t* p = &rgba[(y * size + x) * 4];
            const std::vector<int> got(p, p + 4);
            std::vector<int> want = {0xFF, 0x6B, 0x5B, 0xFF};
            if (white.contains({x, y})) want = {0xFF, 0xFF, 0xFF, 0xFF};
            // Transparency is applied after white, so a pixel in both sets is expected to be
            // transparent.
            if (transparent.contains({x, y})) want = {0, 0, 0, 0};
            EXPECT_EQ(got, want) << "pixel x " << x << ", y " << y;
        }
    }
}

TEST(Icons, WindowIconIsTheDesignedPicture) {
    EXPECT_EQ(WINDOW_ICON.size(), 1024u);
    const auto white = window_icon_white();
    EXPECT_EQ(white.size(), 22u);
    expect_picture(WINDOW_ICON, 16, white, {{0, 0}, {15, 0}, {0, 15}, {15, 15}});
}

TEST(Icons, TrayIconPngDecodesToTheDesignedPicture) {
    const Image image = decode_png(TRAY_ICON_PNG);
    EXPECT_EQ(image.width, 32u);
    EXPECT_EQ(image.height, 32u);
    const auto white = tray_icon_white();
    const auto corners = tray_icon_corners();
    EXPECT_EQ(white.size(), 84u);
    EXPECT_EQ(corners.size(), 20u);
    // Rows 13 to 18 lie between the two halves of the ring and hold no white.
    for (int y = 13; y <= 18; ++y) {
        for (int x = 0; x < 32; ++x) EXPECT_FALSE(white.contains({x, y}));
    }
    expect_picture(image.rgba, 32, white, corners);
}

TEST(Icons, PackagingFilesHoldTheSameDesign) {
    const std::filesystem::path dir = QUORVANE_ICON_DIR;
    EXPECT_EQ(read_bytes(dir / "32x32.png"), Bytes(TRAY_ICON_PNG.begin(), TRAY_ICON_PNG.end()));

    // icon.ico: one directory entry, 16 x 16 at 32 bits, pointing at a PNG of WINDOW_ICON.
    const Bytes ico = read_bytes(dir / "icon.ico");
    ASSERT_GT(ico.size(), 22u);
    // ICO header: reserved 0, type 1 and an image count of 1, each little-endian 16 bits. Width
    // and height follow at bytes 6 and 7 of the single entry.
    EXPECT_EQ(Bytes(ico.begin(), ico.begin() + 6), (Bytes{0, 0, 1, 0, 1, 0}));
    EXPECT_EQ(ico[6], 16);
    EXPECT_EQ(ico[7], 16);
    // Bits per pixel sit at bytes 12-13, the data size at 14-17 and the data offset at 18-21, all
    // little-endian.
    EXPECT_EQ(ico[12] | ico[13] << 8, 32);
    const std::uint32_t size = ico[14] | ico[15] << 8 | ico[16] << 16 | std::uint32_t{ico[17]} << 24;
    const std::uint32_t offset = ico[18] | ico[19] << 8 | ico[20] << 16 | std::uint32_t{ico[21]} << 24;
    // Offset 22 is the 6-byte header plus one 16-byte entry, and the embedded PNG must run exactly
    // to the end of the file.
    ASSERT_EQ(offset, 22u);
    ASSERT_EQ(offset + size, ico.size());
    const Image small = decode_png(std::span(ico).subspan(offset));
    EXPECT_EQ(small.rgba, Bytes(WINDOW_ICON.begin(), WINDOW_ICON.end()));

    // The larger ones: the design scaled (corners cut, coral inside the ring, white on it).
    for (auto [name, px] : {std::pair{"128x128.png", 128}, std::pair{"128x128@2x.png", 256}}) {
        SCOPED_TRACE(name);
        const Image big = decode_png(read_bytes(dir / name));
        ASSERT_EQ(big.width, std::uint32_t(px));
        ASSERT_EQ(big.height, std::uint32_t(px));
        // The coordinates scale by px / 32 and truncate: (16, 5.1) lands on pixel (64, 20) at 128
        // px and on (128, 40) at 256 px.
        auto at = [&](double gx, double gy) {  // a point on the 32-unit design grid
            const std::size_t x = static_cast<std::size_t>(gx * px / 32), y = static_cast<std::size_t>(gy * px / 32);
            const std::uint8_t* p = &big.rgba[(y * px + x) * 4];
            return std::vector<int>(p, p + 4);
        };
        // The first two points fall in the cut corners, the next two in coral (the centre, and
        // above the ring), and the last three on the white ring.
        EXPECT_EQ(at(0.1, 0.1), (std::vector<int>{0, 0, 0, 0}));
        EXPECT_EQ(at(31.9, 31.9), (std::vector<int>{0, 0, 0, 0}));
        EXPECT_EQ(at(16, 16), (std::vector<int>{0xFF, 0x6B, 0x5B, 0xFF}));
        EXPECT_EQ(at(16, 2), (std::vector<int>{0xFF, 0x6B, 0x5B, 0xFF}));
        EXPECT_EQ(at(16, 5.1), (std::vector<int>{0xFF, 0xFF, 0xFF, 0xFF}));
        EXPECT_EQ(at(16, 26.9), (std::vector<int>{0xFF, 0xFF, 0xFF, 0xFF}));
        EXPECT_EQ(at(24.2, 11), (std::vector<int>{0xFF, 0xFF, 0xFF, 0xFF}));
    }
}

}  // namespace
}  // namespace quorvane
