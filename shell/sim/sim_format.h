#pragma once
// Short texts for the details of the simulated desktop's log.
#include <string>
#include <vector>

#include "shell.h"

namespace quorvane {

// The items separated by single spaces.
std::string sim_join(const std::vector<std::string>& items);
// A number as a person writes it: 750, -1170, 2.5.
std::string sim_number(double value);
std::string sim_position(double x, double y);  // "(750, 300)"
std::string sim_menu_ids(const std::vector<MenuEntry>& entries);  // item ids, "-" for a separator

}  // namespace quorvane
