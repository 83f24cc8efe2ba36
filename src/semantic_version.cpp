/*
 * Parses a version string into a SemanticVersion by peeling it from the right. Build metadata
 * after the first '+' is split off first, then the pre-release after the first '-' of what is
 * left, then three dot-separated numbers. Identifier lists are checked by one loop over
 * dot-separated parts. Numbers get a digit and leading-zero check and then from_chars, so a value
 * too large for 64 bits is refused. Every refusal carries the whole input text in its message.
 */
#include "semantic_version.h"

#include <algorithm>
#include <charconv>
#include <string>

namespace quorvane {
namespace {

bool is_digits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool is_identifier(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
    });
}

// A lone "0" passes and "00" or "07" is refused.
bool has_leading_zero(std::string_view digits) { return digits.size() > 1 && digits[0] == '0'; }

// Dot-separated identifiers; `numeric_rule` refuses numeric ones with a leading zero.
bool valid_identifiers(std::string_view text, bool numeric_rule) {
    // An empty part fails is_identifier, so "", "a..b" and a trailing "." are all refused.
    while (true) {
        const auto dot = text.find('.');
        const auto part = text.substr(0, dot);
        if (!is_identifier(part)) return false;
        // Only pre-release identifiers get this rule: "01" is refused there but accepted in build
        // metadata, and an alphanumeric "0a" passes in both.
        if (numeric_rule && is_digits(part) && has_leading_zero(part)) return false;
        if (dot == std::string_view::npos) return true;
        text.remove_prefix(dot + 1);
    }
}

Result<std::uint64_t> number(std::string_view part, std::string_view whole) {
    std::uint64_t value = 0;
    if (!is_digits(part) || has_leading_zero(part)) return fail("invalid semantic version: " + std::string(whole));
    const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
    // A number past the uint64 range makes from_chars report an error, so "99999999999999999999"
    // is refused rather than wrapped.
    if (ec != std::errc{} || end != part.data() + part.size()) {
        return fail("invalid semantic version: " + std::string(whole));
    }
    return value;
}

}  // namespace

Result<SemanticVersion> parse_semantic_version(std::string_view text) {
    const auto refuse = [&] { return fail("invalid semantic version: " + std::string(text)); };
    std::string_view rest = text;
    SemanticVersion version;

    if (const auto plus = rest.find('+'); plus != std::string_view::npos) {
        const auto build = rest.substr(plus + 1);
        if (!valid_identifiers(build, false)) return refuse();
        version.build_metadata = std::string(build);
        rest = rest.substr(0, plus);
    }
    // This runs after the build part is cut off, so a '-' inside the build metadata is never taken
    // for a pre-release. A '-' inside the pre-release itself stays in it: "1.0.0-a-b" gives
    // pre-release "a-b".
    if (const auto dash = rest.find('-'); dash != std::string_view::npos) {
        const auto pre = rest.substr(dash + 1);
        if (!valid_identifiers(pre, true)) return refuse();
        version.pre_release = std::string(pre);
        rest = rest.substr(0, dash);
    }

    std::uint64_t* fields[] = {&version.major, &version.minor, &version.patch};
    for (std::size_t i = 0; i < 3; ++i) {
        const auto dot = rest.find('.');
        if ((i < 2) == (dot == std::string_view::npos)) return refuse();
        auto value = number(rest.substr(0, dot), text);
        // number's message already names the whole text, so it is passed on as it is.
        if (!value) return fail(value.error());
        *fields[i] = *value;
        rest = i < 2 ? rest.substr(dot + 1) : std::string_view{};
    }
    return version;
}

}  // namespace quorvane
