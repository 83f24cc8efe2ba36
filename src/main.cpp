// Process entry. The desktop shell is not built yet: the program creates its
// shared state (which builds the HTTPS client) and says so.
#include <cstdio>

#include "state.h"

int main() {
    auto state = quorvane::new_app_state();
    std::fputs("Quorvane 0.1.0: the desktop shell is not built yet; nothing to show.\n", stderr);
    return 0;
}
