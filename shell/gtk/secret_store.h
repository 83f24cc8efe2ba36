#pragma once
// The credential store on the Secret Service (libsecret): a secret text by
// service and account in the default collection. Any thread.
#include <string>
#include <string_view>

#include "result.h"

namespace quorvane {

// A missing entry fails with CREDENTIAL_NOT_FOUND.
Result<std::string> read_secret(std::string_view service, std::string_view account);
// Replaces an entry of the same service and account.
Result<void> write_secret(std::string_view service, std::string_view account, std::string_view secret);
// A missing entry fails with CREDENTIAL_NOT_FOUND.
Result<void> delete_secret(std::string_view service, std::string_view account);

}  // namespace quorvane
