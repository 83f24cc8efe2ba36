// Process entry. The program runs on a desktop shell; the Linux one is not
// there yet, so the entry builds the shared state (and with it the HTTPS
// client, whose failure is fatal) and says that no desktop is available.
#include <cstdio>

#include "state.h"

int main() {
    const auto state = quorvane::new_app_state();
    std::fputs("Quorvane 0.1.0: no desktop is available yet; nothing to show.\n", stderr);
    return 0;
}
