/*
 * Finds deep links among a process's arguments. configured_deep_link_schemes reads
 * plugins[DEEP_LINK_FACILITY_NAME].desktop.schemes from the configuration. deep_link_urls keeps
 * each argument whose text before the first colon equals one of those schemes. Both sides are
 * lower-cased with an ASCII-only fold.
 */
#include "deep_link_args.h"

#include <algorithm>

namespace quorvane {
namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    for (auto& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace

std::vector<std::string> configured_deep_link_schemes(const AppConfiguration& config) {
    std::vector<std::string> schemes;
    const auto found = config.plugins.find(DEEP_LINK_FACILITY_NAME);
    // Any missing level or wrong JSON type yields an empty list rather than an error.
    if (found == config.plugins.end() || !found->second.is_object()) return schemes;
    const auto desktop = found->second.find("desktop");
    if (desktop == found->second.end() || !desktop->is_object()) return schemes;
    const auto listed = desktop->find("schemes");
    if (listed == desktop->end() || !listed->is_array()) return schemes;
    for (const auto& scheme : *listed)
        if (scheme.is_string()) schemes.push_back(lower(scheme.get<std::string>()));
    return schemes;
}

std::vector<std::string> deep_link_urls(const std::vector<std::string>& argv, const std::vector<std::string>& schemes) {
    std::vector<std::string> urls;
    // Starts at 1 to skip the program path; "Foo:bar" matches scheme "foo", and an argument
    // without a colon is never a link.
    for (std::size_t i = 1; i < argv.size(); ++i) {
        const auto colon = argv[i].find(':');
        if (colon == std::string::npos) continue;
        const auto scheme = lower(std::string_view(argv[i]).substr(0, colon));
        if (std::find(schemes.begin(), schemes.end(), scheme) != schemes.end()) urls.push_back(argv[i]);
    }
    return urls;
}

}  // namespace quorvane
