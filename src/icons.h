#pragma once
// The program's built-in pictures, generated at build time by
// tools/make_icons from the one icon design (tools/icon_design.cpp).
#include <array>
#include <cstdint>
#include <span>

namespace quorvane {

inline constexpr std::uint32_t WINDOW_ICON_SIZE = 16;

// The default window icon: 16 x 16 RGBA, 8 bits a channel, rows from the top.
extern const std::array<std::uint8_t, WINDOW_ICON_SIZE * WINDOW_ICON_SIZE * 4> WINDOW_ICON;

// The tray picture: a 32 x 32 RGBA PNG file.
extern const std::span<const std::uint8_t> TRAY_ICON_PNG;

}  // namespace quorvane
