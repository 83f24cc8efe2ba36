#include "icon_design.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quorvane::tools {
namespace {

// The design on a 32 x 32 grid, y growing downwards.
constexpr double GRID = 32;
constexpr double CORNER_RADIUS = 5;
constexpr double CENTRE = 16;
// Each arc: a band around the centre, from 41.8 to 136.5 degrees (counter-
// clockwise from the right, as on paper), ending at the right in a short
// straight tail pointing down. The second arc is the first turned by 180
// degrees. The numbers are chosen so that the pixel centres at 16 and 32
// pixels fall clearly inside or outside.
constexpr double ARC_INNER = 9.91, ARC_OUTER = 11.81;
constexpr double ARC_FROM_DEG = 41.8, ARC_TO_DEG = 136.5;
constexpr double TAIL_LEFT = 23.25, TAIL_RIGHT = 25.25, TAIL_TOP = 8.56, TAIL_BOTTOM = 13.25;

constexpr std::uint8_t CORAL[3] = {0xFF, 0x6B, 0x5B};
constexpr std::uint8_t WHITE[3] = {0xFF, 0xFF, 0xFF};

bool in_background(double x, double y) {
    // Distance into the nearest corner square; outside the corner's circle is cut away.
    const double dx = std::max(CORNER_RADIUS - x, x - (GRID - CORNER_RADIUS));
    const double dy = std::max(CORNER_RADIUS - y, y - (GRID - CORNER_RADIUS));
    if (dx <= 0 || dy <= 0) return x >= 0 && x <= GRID && y >= 0 && y <= GRID;
    return std::hypot(dx, dy) <= CORNER_RADIUS;
}

bool in_upper_arc(double x, double y) {
    const double dx = x - CENTRE, up = CENTRE - y;
    const double r = std::hypot(dx, up);
    const double deg = std::atan2(up, dx) * 180 / std::numbers::pi;
    const bool band = r >= ARC_INNER && r <= ARC_OUTER && deg >= ARC_FROM_DEG && deg <= ARC_TO_DEG;
    const bool tail = x >= TAIL_LEFT && x <= TAIL_RIGHT && y >= TAIL_TOP && y <= TAIL_BOTTOM;
    return band || tail;
}

bool in_glyph(double x, double y) { return in_upper_arc(x, y) || in_upper_arc(GRID - x, GRID - y); }

}  // namespace

IconImage draw_icon(std::uint32_t size) {
    const int samples = size <= 32 ? 1 : 4;  // per axis
    const double step = GRID / size;
    IconImage image{size, std::vector<std::uint8_t>(std::size_t{size} * size * 4, 0)};
    for (std::uint32_t py = 0; py < size; ++py) {
        for (std::uint32_t px = 0; px < size; ++px) {
            int covered = 0;
            double rgb[3] = {0, 0, 0};
            for (int sy = 0; sy < samples; ++sy) {
                for (int sx = 0; sx < samples; ++sx) {
                    const double x = (px + (sx + 0.5) / samples) * step;
                    const double y = (py + (sy + 0.5) / samples) * step;
                    if (!in_background(x, y)) continue;
                    const std::uint8_t* colour = in_glyph(x, y) ? WHITE : CORAL;
                    for (int c = 0; c < 3; ++c) rgb[c] += colour[c];
                    ++covered;
                }
            }
            if (covered == 0) continue;  // fully transparent: all four channels 0
            std::uint8_t* out = &image.pixels[(std::size_t{py} * size + px) * 4];
            for (int c = 0; c < 3; ++c) out[c] = static_cast<std::uint8_t>(std::lround(rgb[c] / covered));
            out[3] = static_cast<std::uint8_t>(std::lround(255.0 * covered / (samples * samples)));
        }
    }
    return image;
}

}  // namespace quorvane::tools
