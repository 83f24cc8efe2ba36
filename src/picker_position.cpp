/*
 * Centres the picker on the monitor holding the cursor, converting the physical monitor rectangle
 * to logical units by its scale factor.
 */
#include "picker_position.h"

namespace quorvane {
namespace {

bool contains(const Monitor& m, PhysicalPosition p) {
    const double x = m.x, y = m.y, w = m.width, h = m.height;
    return x <= p.x && p.x < x + w && y <= p.y && p.y < y + h;
}

}  // namespace

std::optional<LogicalPosition> picker_position(PhysicalPosition cursor, std::span<const Monitor> monitors) {
    for (const auto& m : monitors) {
        if (!contains(m, cursor)) continue;
        const double s = m.scale_factor;
        const double w = m.width, h = m.height, x = m.x, y = m.y;
        // For x=1920, width 3840, height 2160, y=0 and scale 2, this gives (1920-420)*0.5+960 =
        // 1710 and (1080-480)*0.5 = 300.
        return LogicalPosition{(w / s - PICKER_WIDTH) * 0.5 + x / s, (h / s - PICKER_HEIGHT) * 0.5 + y / s};
    }
    return std::nullopt;
}

}  // namespace quorvane
