#include "submit_vault_password.h"

#include "wipe.h"

namespace quorvane {

Task<Result<void>> submit_vault_password(std::string password, App&, AppState&) {
    wipe_and_release(password);
    co_return fail("vault unlock is not available yet");
}

}  // namespace quorvane
