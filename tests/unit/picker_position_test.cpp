// Where the picker goes: centred on the monitor under the cursor.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "picker_position.h"

namespace quorvane {
namespace {

// Builds a Monitor from a physical position, a physical size and a scale factor; the last member
// is left value-initialised.
Monitor monitor(std::int32_t x, std::int32_t y, std::uint32_t w, std::uint32_t h, double scale) {
    return Monitor{x, y, w, h, scale, {}};
}

// The expected values follow from centring a 420 by 480 logical picker on the monitor in logical
// units: one 1920 by 1080 monitor at scale 1 gives ((1920 − 420) / 2, (1080 − 480) / 2) = (750,
// 300).
TEST(PickerPosition, CentresOnTheMonitorUnderTheCursor) {
    const Monitor main = monitor(0, 0, 1920, 1080, 1.0);
    const Monitor left = monitor(-1920, 0, 1920, 1080, 1.0);
    // At scale 2 this is 1920 by 1080 logical pixels starting at x 1280, so the picker goes to
    // 1280 + 750 = 2030.
    const Monitor right_hidpi = monitor(2560, 0, 3840, 2160, 2.0);
    const Monitor beside_main = monitor(1920, 0, 1920, 1080, 1.0);
    // At scale 2 it covers 960 by 540 logical pixels, giving (960 − 420) / 2 = 270 and (540 − 480)
    // / 2 = 30.
    const Monitor overlapping_hidpi = monitor(0, 0, 1920, 1080, 2.0);
    const Monitor below = monitor(0, 1080, 1920, 1080, 1.0);

    // The cases treat a monitor as holding its left and top edges but not its right and bottom
    // ones, and when monitors overlap the first one listed wins.
    const struct {
        const char* name;
        PhysicalPosition cursor;
        std::vector<Monitor> monitors;
        std::optional<LogicalPosition> expected;
    } cases[] = {
        {"one monitor", {100, 100}, {main}, LogicalPosition{750, 300}},
        {"monitor to the left", {-1, 500}, {main, left}, LogicalPosition{-1170, 300}},
        {"scale 2", {3000, 10}, {main, right_hidpi}, LogicalPosition{2030, 300}},
        {"top-left corner belongs to the monitor", {0, 0}, {main}, LogicalPosition{750, 300}},
        {"right edge belongs to the next monitor", {1920, 500}, {main, beside_main}, LogicalPosition{2670, 300}},
        {"right edge, next monitor listed first", {1920, 500}, {beside_main, main}, LogicalPosition{2670, 300}},
        {"bottom edge belongs to the monitor below", {10, 1080}, {main, below}, LogicalPosition{750, 1380}},
        {"last pixel inside", {1919.5, 1079.5}, {main}, LogicalPosition{750, 300}},
        {"first of two overlapping monitors, with its own scale", {10, 10}, {overlapping_hidpi, main},
         LogicalPosition{270, 30}},
        {"first of two overlapping monitors, the other order", {10, 10}, {main, overlapping_hidpi},
         LogicalPosition{750, 300}},
        {"cursor past the right edge", {1920, 500}, {main}, std::nullopt},
        {"cursor above the top", {10, -0.5}, {main}, std::nullopt},
        {"no monitors", {10, 10}, {}, std::nullopt},
        {"zero-sized monitor", {0, 0}, {monitor(0, 0, 0, 0, 1.0)}, std::nullopt},
    };
    // Presence is compared first so a missing or unexpected position fails before any value is
    // read.
    for (const auto& c : cases) {
        const auto got = picker_position(c.cursor, c.monitors);
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.name;
        if (!got) continue;
        EXPECT_DOUBLE_EQ(got->x, c.expected->x) << c.name;
        EXPECT_DOUBLE_EQ(got->y, c.expected->y) << c.name;
    }
}

// Both the monitor's right edge and the cursor lie beyond the 32-bit range, and the cursor at
// 3,000,000,000 is still inside a monitor spanning 2,147,000,000 to 6,147,000,000.
TEST(PickerPosition, LargeCoordinatesDoNotOverflow) {
    // x + w exceeds the 32-bit range; compared as doubles it still holds the cursor.
    const Monitor far = monitor(2'147'000'000, 0, 4'000'000'000u, 1080, 1.0);
    const auto got = picker_position({3'000'000'000.0, 10}, std::vector<Monitor>{far});
    ASSERT_TRUE(got.has_value());
    EXPECT_DOUBLE_EQ(got->x, (4'000'000'000.0 - 420) * 0.5 + 2'147'000'000.0);
}

}  // namespace
}  // namespace quorvane
