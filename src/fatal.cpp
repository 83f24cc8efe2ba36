/*
 * Writes one fatal-error line and exits at once.
 */
#include "fatal.h"

#include <cstdlib>
#include <string>

#include "diagnostics.h"

namespace quorvane {

void fatal_stop(std::string_view message, std::string_view cause) {
    std::string line(message);
    if (!cause.empty()) {
        line += ": ";
        line += cause;
    }
    write_diagnostic(line);
    // std::_Exit runs no atexit handlers and no static destructors.
    std::_Exit(FATAL_EXIT_STATUS);
}

}  // namespace quorvane
