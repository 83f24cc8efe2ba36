// quorvane-stand-in: the stand-in snippet service, run by hand to try the
// program against a local server.
#include <signal.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "snippet_cipher.h"
#include "stand_in_args.h"
#include "stand_in_service.h"
#include "test_ca.h"

namespace {

using quorvane::standin::Account;
using quorvane::standin::SnippetSpec;
using quorvane::standin::StandInService;

// Uses $XDG_STATE_HOME when it is set and non-empty, else $HOME/.local/state. It falls back to the
// current directory when HOME is unset.
std::filesystem::path default_ca_dir() {
    if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && *state != '\0')
        return std::filesystem::path(state) / "quorvane-stand-in";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home != nullptr ? home : ".") / ".local/state/quorvane-stand-in";
}

// Returns an error text, empty on success. Items are appended as they are read, so after an error
// out may already hold the items before the bad one. With exceptions off, malformed JSON parses to
// a discarded value, which is not an array and gets that message.
std::string load_snippets(const std::filesystem::path& file, std::vector<SnippetSpec>& out) {
    std::ifstream in(file);
    if (!in) return "cannot read " + file.string();
    const auto doc = nlohmann::json::parse(in, nullptr, false);
    if (!doc.is_array()) return file.string() + " is not a JSON array";
    for (const auto& item : doc) {
        if (!item.is_object() || !item.contains("title") || !item["title"].is_string() || !item.contains("content") ||
            !item["content"].is_string())
            return file.string() + ": every snippet needs string \"title\" and \"content\"";
        SnippetSpec spec{item["title"].get<std::string>(), item["content"].get<std::string>(), {}, std::nullopt};
        // tags and shortcut are optional. Non-string tag entries and a non-string shortcut are
        // skipped rather than refused.
        if (const auto tags = item.find("tags"); tags != item.end() && tags->is_array())
            for (const auto& t : *tags)
                if (t.is_string()) spec.tags.push_back(t.get<std::string>());
        if (const auto sc = item.find("shortcut"); sc != item.end() && sc->is_string())
            spec.shortcut = sc->get<std::string>();
        out.push_back(std::move(spec));
    }
    return {};
}

// Used when --snippets is not given. The third item carries multi-byte UTF-8, including a
// four-byte sequence.
std::vector<SnippetSpec> sample_snippets() {
    return {
        {"Greeting", "Hello, and thanks for getting in touch!", {"mail"}, "hi"},
        {"Address", "1 Example Road\nSampletown", {"personal", "mail"}, std::nullopt},
        {"Unicode check", "Gr\u00fc\u00dfe \u2014 \u65e5\u672c\u8a9e \u2014 \U0001F600", {}, "uni"},
    };
}

// Unambiguous characters only, so the printed credentials are easy to copy.
std::string random_word(std::size_t n) {
    static constexpr char kAlphabet[] = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    std::string out;
    // Each random byte picks a character by its remainder over the 56-character alphabet: byte 60
    // gives index 4, 'e'.
    for (const std::uint8_t b : quorvane::standin::random_bytes(n)) out += kAlphabet[b % (sizeof kAlphabet - 1)];
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    auto parsed = quorvane::standin::parse_stand_in_args(argc, argv);
    if (!parsed) {
        std::cerr << "quorvane-stand-in: " << parsed.error() << "\n";
        // Exit status 2 is used for command-line and input errors, 1 for failures while setting
        // up.
        return 2;
    }
    if (parsed->help) {
        quorvane::standin::print_usage(std::cout);
        return 0;
    }
    quorvane::standin::StandInArgs& args = *parsed;
    // The default is resolved before --make-ca so that making the CA and serving use the same
    // directory.
    if (args.ca_dir.empty()) args.ca_dir = default_ca_dir();
    if (args.make_ca_only) {
        std::string error;
        // A null cert means failure, and the reason is left in error.
        if (!quorvane::standin::load_or_make_ca(args.ca_dir, error).cert) {
            std::cerr << "quorvane-stand-in: " << error << "\n";
            return 1;
        }
        std::cout << (args.ca_dir / "ca.pem").string() << std::endl;
        return 0;
    }
    std::vector<SnippetSpec> snippets;
    if (args.snippets.empty()) {
        snippets = sample_snippets();
    } else if (const std::string err = load_snippets(args.snippets, snippets); !err.empty()) {
        std::cerr << "quorvane-stand-in: " << err << "\n";
        return 2;
    }
    // With no --account or --account-file, a demo account is made from a 24-character token, a
    // 16-byte random salt and a 16-character password. It also becomes the sign-in page's account.
    const bool demo = args.accounts.empty();
    if (demo)
        args.accounts.push_back(
            {random_word(24), quorvane::standin::base64_encode(quorvane::standin::random_bytes(16)), random_word(16)});
    if (demo) args.login_token = args.accounts.front().token;

    // Blocked before the service starts its threads, so only sigwait sees them.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    // Threads created later inherit this mask, so SIGINT and SIGTERM stay pending until the
    // sigwait below takes them instead of ending the process.
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

    // The last option is the page size: no page holds more than 200 items, whatever limit the
    // client asks for.
    StandInService service(StandInService::Options{args.port, args.ca_dir, 200});
    if (!service.error().empty()) {
        std::cerr << "quorvane-stand-in: " << service.error() << "\n";
        return 1;
    }
    for (const Account& a : args.accounts) {
        service.add_account(a.token, a.salt_b64, a.password);
        for (const SnippetSpec& s : snippets) service.add_snippet(a.token, s);
        // parse_stand_in_args has already checked that login_token names one of these accounts.
        if (args.login_token == a.token) service.set_login_account({a.token, a.salt_b64, args.email});
    }

    const std::string ca_file = (args.ca_dir / "ca.pem").string();
    std::cout << "serving " << service.base_url() << " (listening on 127.0.0.1:" << service.port() << ")\n"
              << "CA certificate: " << ca_file << "\n"
              << snippets.size() << " snippet(s) for each of " << args.accounts.size() << " account(s)\n";
    if (args.login_token)
        std::cout << "sign-in page: " << service.base_url() << "/login?client=desktop (signs in " << args.email
                  << ")\n";
    if (demo) {
        const Account& a = args.accounts.front();
        std::cout << "demo account (made up just now):\n"
                  << "  token:    " << a.token << "\n"
                  << "  salt:     " << a.salt_b64 << "\n"
                  << "  password: " << a.password << "\n"
                  << "try: curl --cacert '" << ca_file << "' -H 'Authorization: Bearer " << a.token << "' '"
                  << service.base_url() << "/api/snippets?limit=200'\n";
    }
    std::cout << "Ctrl-C stops it." << std::endl;

    int sig = 0;
    // Returning from main destroys the service, whose destructor stops the server and cuts open
    // connections.
    sigwait(&stop_signals, &sig);
    std::cout << "stopping (" << strsignal(sig) << ")" << std::endl;
    return 0;
}
