#pragma once
// The stand-in's command line.
#include <expected>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "account_file.h"

namespace quorvane::standin {

struct StandInArgs {
    int port = 8443;
    std::filesystem::path ca_dir;
    std::vector<Account> accounts;
    std::filesystem::path snippets;
    std::optional<std::string> login_token;
    std::string email = "demo@example.com";
    bool make_ca_only = false;
    bool help = false;
};

void print_usage(std::ostream& out);

// The error text names the option at fault.
std::expected<StandInArgs, std::string> parse_stand_in_args(int argc, const char* const* argv);

}  // namespace quorvane::standin
