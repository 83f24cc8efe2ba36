/*
 * Turns the command line into StandInArgs and stops at the first error, which names the option.
 * Every option except --help and --make-ca takes the next argument as its value. Accounts are
 * gathered from --account and --account-file. The login token from --login or --login-file is
 * checked against those accounts only after the loop, so the order of options does not matter.
 */
#include "stand_in_args.h"

#include <algorithm>
#include <cstdlib>
#include <ostream>

#include "snippet_cipher.h"

namespace quorvane::standin {

namespace {

// Splits at the first two colons: "tok:c2FsdA==:pa:ss" gives token "tok", salt "c2FsdA==" and
// password "pa:ss". An input with no second colon, or with an empty token (a == 0), is refused.
std::optional<Account> parse_account(const std::string& text) {
    const auto a = text.find(':');
    // With no first colon, b stays npos and the check below refuses the text.
    const auto b = a == std::string::npos ? a : text.find(':', a + 1);
    if (b == std::string::npos || a == 0) return std::nullopt;
    return Account{text.substr(0, a), text.substr(a + 1, b - a - 1), text.substr(b + 1)};
}

}  // namespace

void print_usage(std::ostream& out) {
    out << "usage: quorvane-stand-in [--port 8443] [--ca-dir DIR] [--account TOKEN:SALT_B64:PASSWORD]...\n"
           "                         [--account-file FILE]... [--snippets FILE.json]\n"
           "                         [--login TOKEN | --login-file FILE] [--email ADDRESS]\n"
           "       quorvane-stand-in --make-ca [--ca-dir DIR]\n"
           "\n"
           "Serves the snippet list on https://localhost:PORT/Quorvane (127.0.0.1 only) until\n"
           "interrupted. The TLS certificate is signed by a local test CA kept in DIR\n"
           "(default $XDG_STATE_HOME/quorvane-stand-in or ~/.local/state/quorvane-stand-in);\n"
           "point the client at DIR/ca.pem. The first line printed, \"serving URL ...\", comes\n"
           "once it accepts connections.\n"
           "\n"
           "--account    may repeat; the password is everything after the second colon.\n"
           "             Without an account, one demo account with made-up credentials is printed.\n"
           "--account-file  an account from FILE, which keeps it off the command line: the lines\n"
           "             token=TOKEN, salt=SALT_B64 and password=PASSWORD. FILE must be a regular\n"
           "             file that only its owner can read (chmod 600). May repeat.\n"
           "--snippets   a JSON array of {\"title\",\"content\",\"tags\",\"shortcut\"} given to every\n"
           "             account. Without it, every account gets three sample snippets.\n"
           "--login      the account (one of the accounts above) that /Quorvane/login?client=desktop\n"
           "             signs in, by redirecting to quorvane://auth?token=...&salt=...&email=...\n"
           "             Without it that page signs in the demo account, or answers 404.\n"
           "--login-file  the same, naming the account by the token in FILE (an account file).\n"
           "--email      the email address the sign-in page reports (default demo@example.com).\n"
           "--make-ca    only make (or keep) the CA in DIR, print the path of DIR/ca.pem, and end.\n";
}

std::expected<StandInArgs, std::string> parse_stand_in_args(int argc, const char* const* argv) {
    StandInArgs args;
    std::string login_from;  // how --login or --login-file named the account, for the error below
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            args.help = true;
            // Returns at once, so later arguments are neither parsed nor checked.
            return args;
        }
        if (arg == "--make-ca") {
            args.make_ca_only = true;
            continue;
        }
        // Every other argument, known or not, needs a value, so an unrecognized final argument is
        // reported as needing a value.
        if (i + 1 >= argc) return std::unexpected(arg + " needs a value (see --help)");
        const std::string value = argv[++i];
        if (arg == "--port") {
            char* end = nullptr;
            const long port = std::strtol(value.c_str(), &end, 10);
            // end must reach the end of the text, so "80x" is refused. 0 is accepted and makes the
            // service pick any free port.
            if (value.empty() || *end != '\0' || port < 0 || port > 65535)
                return std::unexpected("--port wants 0..65535, got " + value);
            args.port = static_cast<int>(port);
        } else if (arg == "--ca-dir") {
            args.ca_dir = value;
        } else if (arg == "--account") {
            auto account = parse_account(value);
            if (!account) return std::unexpected("--account wants TOKEN:SALT_B64:PASSWORD");
            // The salt is checked here, so a bad salt fails at startup rather than later, when the
            // first snippet is sealed.
            if (!base64_decode(account->salt_b64))
                return std::unexpected("the salt of --account " + account->token + " is not standard Base64");
            args.accounts.push_back(*account);
        } else if (arg == "--account-file" || arg == "--login-file") {
            auto account = read_account_file(value);
            if (!account) return std::unexpected(arg + ": " + account.error());
            if (arg == "--account-file") {
                args.accounts.push_back(*account);
            } else {
                // --login-file takes only the token; the account itself must also be given by
                // --account or --account-file. A later --login or --login-file replaces an earlier
                // one.
                args.login_token = account->token;
                login_from = "the token of --login-file " + value;
            }
        } else if (arg == "--snippets") {
            args.snippets = value;
        } else if (arg == "--login") {
            args.login_token = value;
            login_from = "--login " + value;
        } else if (arg == "--email") {
            args.email = value;
        } else {
            return std::unexpected("unknown option " + arg + " (see --help)");
        }
    }
    // This runs after the loop, so --login may come before the accounts it names.
    if (args.login_token && std::none_of(args.accounts.begin(), args.accounts.end(),
                                         [&](const Account& a) { return a.token == *args.login_token; }))
        return std::unexpected(login_from + " names no account");
    return args;
}

}  // namespace quorvane::standin
