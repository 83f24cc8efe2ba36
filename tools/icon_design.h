#pragma once
// The program's icon, drawn from its geometry at any size: a coral square with
// rounded corners and two opposing white arcs. Sizes up to 32 take one sample
// at each pixel centre, which gives the crisp hinted pictures of the window
// (16) and tray (32) icons; larger sizes are smoothed with 4 x 4 samples.
#include <cstdint>
#include <vector>

namespace quorvane::tools {

struct IconImage {
    std::uint32_t size = 0;            // width and height
    std::vector<std::uint8_t> pixels;  // RGBA, rows from the top
};

IconImage draw_icon(std::uint32_t size);

}  // namespace quorvane::tools
