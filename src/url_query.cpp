/*
 * Finds an absolute URL's scheme and query the way the WHATWG parser would, without building the
 * rest of the URL. read_url_scheme_and_query first cleans the text with cleaned_input, then scans
 * and lower-cases the scheme and cuts off the fragment. For a non-special scheme it checks a "//"
 * authority through is_valid_opaque_authority and that function's host, IPv6 and port checks.
 * Finally it percent-encodes what follows the first '?' with encoded_query.
 */
#include "url_query.h"

#include <algorithm>
#include <cstddef>

#include "utf8_lossy.h"

namespace quorvane {
namespace {

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool is_special(std::string_view scheme) {
    for (const std::string_view special : {"ftp", "file", "http", "https", "ws", "wss"}) {
        if (scheme == special) return true;
    }
    return false;
}

// The parser's clean-up of its input: trim C0 controls and spaces, drop tabs and line breaks.
std::string cleaned_input(std::string_view text) {
    std::string lossy = utf8_lossy(text);
    std::string_view view = lossy;
    while (!view.empty() && static_cast<unsigned char>(view.front()) <= 0x20) view.remove_prefix(1);
    while (!view.empty() && static_cast<unsigned char>(view.back()) <= 0x20) view.remove_suffix(1);
    // The ends are trimmed first, then tabs and line breaks are dropped from anywhere inside: "
    // a\tb:c\n " becomes "ab:c".
    std::string out;
    out.reserve(view.size());
    for (const char c : view) {
        if (c != '\t' && c != '\n' && c != '\r') out += c;
    }
    return out;
}

// The WHATWG IPv6 parser, as a yes or no: the pieces' values do not matter here.
bool is_ipv6_address(std::string_view in) {
    std::size_t p = 0;
    // Reads past the end as '\0', which no test below accepts, so lookahead needs no bounds check.
    const auto at = [&](std::size_t i) { return i < in.size() ? in[i] : '\0'; };
    int piece = 0;
    bool compressed = false;
    // A leading colon must be the "::" compression, counted as one piece: "::1" passes, ":1"
    // fails.
    if (at(p) == ':') {
        if (at(p + 1) != ':') return false;
        p += 2;
        compressed = true;
        ++piece;
    }
    while (p < in.size()) {
        if (piece == 8) return false;
        // A colon where a piece should start follows the colon that ended the previous piece, so
        // it is "::"; a second "::" fails.
        if (in[p] == ':') {
            if (compressed) return false;
            ++p;
            compressed = true;
            ++piece;
            continue;
        }
        std::size_t length = 0;
        while (length < 4 && is_hex(at(p))) {
            ++p;
            ++length;
        }
        // Digits followed by '.' are re-read as dotted decimal, which needs at most six pieces
        // before it so that the IPv4 part fills the last two.
        if (at(p) == '.') {
            // An IPv4 address in the last two pieces.
            if (length == 0 || piece > 6) return false;
            p -= length;
            int numbers = 0;
            while (p < in.size()) {
                if (numbers > 0) {
                    if (in[p] != '.' || numbers >= 4) return false;
                    ++p;
                }
                if (!is_digit(at(p))) return false;
                int number = -1;
                while (is_digit(at(p))) {
                    // number is -1 before the first digit and 0 only after a leading zero, so "01"
                    // fails while "0" passes.
                    if (number == 0) return false;  // no leading zero
                    number = (number < 0 ? 0 : number * 10) + (in[p] - '0');
                    if (number > 255) return false;
                    ++p;
                }
                if (++numbers == 2 || numbers == 4) ++piece;
            }
            return numbers == 4 && (compressed || piece == 8);
        }
        if (at(p) == ':') {
            // A colon that ends the text fails, as in "1:". In "1::" the next round takes the
            // second colon as the compression.
            if (++p == in.size()) return false;
        } else if (p < in.size()) {
            return false;
        }
        ++piece;
    }
    return compressed || piece == 8;
}

bool is_forbidden_host_char(char c) {
    // The length is given because the list starts with '\0', which would otherwise end it.
    return std::string_view("\0\t\n\r #/:<>?@[\\]^|", 17).find(c) != std::string_view::npos;
}

bool is_valid_host(std::string_view host) {
    if (host.starts_with('[')) {
        // Brackets may hold only an IPv6 address; "[" alone fails.
        return host.size() >= 2 && host.ends_with(']') && is_ipv6_address(host.substr(1, host.size() - 2));
    }
    return std::none_of(host.begin(), host.end(), is_forbidden_host_char);
}

bool is_valid_port(std::string_view port) {
    // An empty port passes. Leading zeros are dropped, so "000" passes and "065536" is judged as
    // "65536". Five digits are compared as text with "65535", which orders correctly at equal
    // length.
    if (!std::all_of(port.begin(), port.end(), is_digit)) return false;
    const auto first_significant = port.find_first_not_of('0');
    if (first_significant == std::string_view::npos) return true;
    const auto significant = port.substr(first_significant);
    return significant.size() < 5 || (significant.size() == 5 && significant <= "65535");
}

// The authority of a non-special URL ("//" already taken off), up to its end.
bool is_valid_opaque_authority(std::string_view authority) {
    std::string_view host_and_port = authority;
    // User information ends at the last '@', and a host must follow it.
    if (const auto at_sign = authority.rfind('@'); at_sign != std::string_view::npos) {
        host_and_port = authority.substr(at_sign + 1);
        if (host_and_port.empty()) return false;
    }
    bool in_brackets = false;
    for (std::size_t i = 0; i < host_and_port.size(); ++i) {
        const char c = host_and_port[i];
        if (c == '[') in_brackets = true;
        if (c == ']') in_brackets = false;
        // The first colon outside brackets splits "[::1]:80" into host "[::1]" and port "80"; an
        // empty host before the colon fails.
        if (c == ':' && !in_brackets) {
            return i > 0 && is_valid_host(host_and_port.substr(0, i)) && is_valid_port(host_and_port.substr(i + 1));
        }
    }
    return is_valid_host(host_and_port);
}

// The query as the parser stores it: what the query percent-encode set holds becomes "%XX".
std::string encoded_query(std::string_view query, bool special) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(query.size());
    for (const char ch : query) {
        const auto byte = static_cast<unsigned char>(ch);
        // Bytes outside 0x21–0x7E, each byte of a multi-byte character included, become upper-case
        // %XX: a space gives "%20", byte 0xC3 gives "%C3".
        const bool encode = byte < 0x21 || byte > 0x7E || ch == '"' || ch == '#' || ch == '<' || ch == '>' ||
                            (special && ch == '\'');
        if (encode) {
            out += '%';
            out += HEX[byte >> 4];
            out += HEX[byte & 0x0F];
        } else {
            out += ch;
        }
    }
    return out;
}

}  // namespace

std::optional<UrlSchemeAndQuery> read_url_scheme_and_query(std::string_view text) {
    const std::string input = cleaned_input(text);
    const std::string_view view = input;
    // The scheme must start with a letter and run through letters, digits, '+', '-' and '.' up to
    // a ':', so "a b:c" has no scheme.
    if (view.empty() || !is_alpha(view.front())) return std::nullopt;

    std::size_t colon = 1;
    while (colon < view.size() && (is_alpha(view[colon]) || is_digit(view[colon]) || view[colon] == '+' ||
                                   view[colon] == '-' || view[colon] == '.')) {
        ++colon;
    }
    if (colon == view.size() || view[colon] != ':') return std::nullopt;

    UrlSchemeAndQuery url;
    url.scheme.reserve(colon);
    for (const char c : view.substr(0, colon)) url.scheme += static_cast<char>(is_alpha(c) ? c | 0x20 : c);
    const bool special = is_special(url.scheme);

    std::string_view rest = view.substr(colon + 1);
    // The fragment is cut first, so a '?' after '#' starts no query.
    rest = rest.substr(0, rest.find('#'));
    if (!special && rest.starts_with("//")) {
        // The authority runs from after "//" to the first '/' or '?', or to the end; special
        // schemes skip this check.
        const auto authority = rest.substr(2, rest.substr(2).find_first_of("/?"));
        if (!is_valid_opaque_authority(authority)) return std::nullopt;
    }
    if (const auto question = rest.find('?'); question != std::string_view::npos) {
        // A bare "?" gives an empty query, which differs from none.
        url.query = encoded_query(rest.substr(question + 1), special);
    }
    return url;
}

}  // namespace quorvane
