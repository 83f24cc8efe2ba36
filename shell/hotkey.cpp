#include "shell.h"

namespace quorvane {

std::string Hotkey::text() const {
    std::string out;
    if (control) out += "Ctrl+";
    if (alt) out += "Alt+";
    if (shift) out += "Shift+";
    if (super) out += "Super+";
    out += key;
    return out;
}

}  // namespace quorvane
