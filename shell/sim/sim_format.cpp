/*
 * Builds the short detail texts of log records: items joined by spaces, numbers printed with up to
 * fifteen significant digits and no trailing zeros, positions as a pair, and menu entry ids.
 */
#include "sim/sim_format.h"

#include <cstdio>

namespace quorvane {

std::string sim_join(const std::vector<std::string>& items) {
    std::string out;
    for (const auto& item : items) {
        // The space is added only once out holds text, so empty leading items add no separator.
        if (!out.empty()) out += ' ';
        out += item;
    }
    return out;
}

std::string sim_number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.15g", value);
    return text;
}

std::string sim_position(double x, double y) { return "(" + sim_number(x) + ", " + sim_number(y) + ")"; }

std::string sim_menu_ids(const std::vector<MenuEntry>& entries) {
    std::vector<std::string> ids;
    // A separator is shown as "-" whatever its id.
    for (const auto& entry : entries) ids.push_back(entry.kind == MenuEntry::Kind::Separator ? "-" : entry.id);
    return sim_join(ids);
}

}  // namespace quorvane
