#pragma once
// An account given to the stand-in in a file rather than on its command line,
// where every user of the machine could read the token and the password.
#include <expected>
#include <filesystem>
#include <string>

namespace quorvane::standin {

struct Account {
    std::string token;
    std::string salt_b64;
    std::string password;
};

// Reads the lines "token=…", "salt=…" (standard Base64) and "password=…"
// (everything after the first "="), each once, from a regular file that only
// its owner may read or write (mode 0600 or 0400); anything else is refused
// with the reason. The texts never quote a secret.
std::expected<Account, std::string> read_account_file(const std::filesystem::path& file);

}  // namespace quorvane::standin
