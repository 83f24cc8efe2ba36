/*
 * Builds the Content-Security-Policy header for one served page. The configured policy is parsed
 * into directives. For script-src and then style-src, each nonce placeholder in the page is
 * replaced by a fresh random nonce, and the nonces and the page's hashes of that kind are added to
 * the directive. The result is written back as text. The page is edited in place, so a failure in
 * the style pass leaves the script nonces already filled in.
 */
#include "content_security_policy.h"

#include <algorithm>

#include "nonce.h"
#include "page_placeholders.h"

namespace quorvane {
namespace {

// White space here is space, tab, newline, form feed and carriage return.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// Case folding covers only ASCII letters, and strings of different lengths never match.
bool iequals(std::string_view a, std::string_view b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return lower(x) == lower(y); });
}

// Runs of white space count as one separator, and leading or trailing space yields no empty word.
std::vector<std::string> split_on_space(std::string_view text) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && is_space(text[i])) ++i;
        const std::size_t start = i;
        while (i < text.size() && !is_space(text[i])) ++i;
        if (i > start) words.emplace_back(text.substr(start, i - start));
    }
    return words;
}

// Replaces every occurrence of `placeholder` by its own fresh nonce; returns
// the nonces in order of occurrence.
Result<std::vector<std::string>> fill_nonces(std::string& page, std::string_view placeholder) {
    std::vector<std::string> nonces;
    for (std::size_t at = page.find(placeholder); at != std::string::npos;
         at = page.find(placeholder, at)) {
        // Each occurrence gets its own random value, so two placeholders never share a nonce
        // unless the random source repeats.
        auto value = random_nonce();
        if (!value) return fail(value.error());
        std::string nonce = std::to_string(*value);
        page.replace(at, placeholder.size(), nonce);
        at += nonce.size();
        nonces.push_back(std::move(nonce));
    }
    return nonces;
}

CspDirective& directive_named(std::vector<CspDirective>& policy, std::string_view name) {
    auto it = std::find_if(policy.begin(), policy.end(), [&](const CspDirective& d) { return iequals(d.name, name); });
    if (it != policy.end()) return *it;
    // A missing directive is appended at the end with no sources, so it follows the configured
    // ones in the written policy.
    return policy.emplace_back(CspDirective{std::string(name), {}});
}

Result<void> apply_kind(std::vector<CspDirective>& policy, std::string_view directive, std::string_view placeholder,
                        CspHash::Kind kind, std::span<const CspHash> hashes, std::string& page) {
    // Placeholders are replaced even when no directive is changed afterwards.
    auto nonces = fill_nonces(page, placeholder);
    if (!nonces) return fail(nonces.error());
    const bool has_hash = std::any_of(hashes.begin(), hashes.end(), [&](const CspHash& h) { return h.kind == kind; });
    // With no nonce and no hash of this kind, the configured directive is left untouched and no
    // directive is created.
    if (nonces->empty() && !has_hash) return {};

    auto& sources = directive_named(policy, directive).sources;
    // 'self' is added so the page's own files keep loading once nonces or hashes are present.
    if (std::none_of(sources.begin(), sources.end(), [](const std::string& s) { return iequals(s, "'self'"); })) {
        sources.emplace_back("'self'");
    }
    for (const auto& nonce : *nonces) sources.push_back("'nonce-" + nonce + "'");
    for (const auto& hash : hashes) {
        if (hash.kind == kind) sources.emplace_back(hash.source);
    }
    return {};
}

}  // namespace

std::vector<CspDirective> parse_csp(std::string_view policy) {
    std::vector<CspDirective> directives;
    while (!policy.empty()) {
        const auto end = policy.find(';');
        auto words = split_on_space(policy.substr(0, end));
        // A policy without a trailing ";" ends the loop after its last directive.
        policy = end == std::string_view::npos ? std::string_view{} : policy.substr(end + 1);
        // For "default-src 'self';; img-src *" the empty middle part is skipped, which leaves two
        // directives.
        if (words.empty()) continue;
        CspDirective d{std::move(words.front()), {}};
        d.sources.assign(std::make_move_iterator(words.begin() + 1), std::make_move_iterator(words.end()));
        directives.push_back(std::move(d));
    }
    return directives;
}

// A directive with no sources is written as its bare name.
std::string write_csp(const std::vector<CspDirective>& policy) {
    std::string text;
    for (const auto& d : policy) {
        if (!text.empty()) text += "; ";
        text += d.name;
        for (const auto& s : d.sources) text += " " + s;
    }
    return text;
}

Result<std::string> compose_page_policy(std::string_view configured_policy, std::span<const CspHash> hashes,
                                        std::string& page) {
    auto policy = parse_csp(configured_policy);
    // The script pass runs first, so its nonces are inserted into the page before the style
    // placeholders are searched.
    if (auto r = apply_kind(policy, "script-src", SCRIPT_NONCE_PLACEHOLDER, CspHash::Kind::Script, hashes, page); !r) {
        return fail(r.error());
    }
    if (auto r = apply_kind(policy, "style-src", STYLE_NONCE_PLACEHOLDER, CspHash::Kind::Style, hashes, page); !r) {
        return fail(r.error());
    }
    return write_csp(policy);
}

}  // namespace quorvane
