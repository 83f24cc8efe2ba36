#pragma once
#include <optional>
#include <span>

#include "shell.h"

namespace quorvane {

inline constexpr double PICKER_WIDTH = 420;
inline constexpr double PICKER_HEIGHT = 480;

// The logical top-left point that centres the picker on the first monitor,
// in enumeration order, whose full rectangle holds the cursor (left and top
// edges inside, right and bottom edges outside); none when no monitor does.
std::optional<LogicalPosition> picker_position(PhysicalPosition cursor, std::span<const Monitor> monitors);

}  // namespace quorvane
