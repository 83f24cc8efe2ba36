/*
 * Encodes a single name or value for a form body, and parses a form body into ordered name/value
 * pairs. Each side of a pair is decoded by reading plus as a space, then percent-decoding lossily.
 */
#include "form_urlencoded.h"

#include <algorithm>

#include "percent_decode.h"

namespace quorvane {

std::string form_urlencode(std::string_view text) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        // The test uses the unsigned byte, so bytes above 0x7F are never kept and are always
        // escaped.
        const bool kept = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                          (byte >= '0' && byte <= '9') || byte == '*' || byte == '-' ||
                          byte == '.' || byte == '_';
        if (kept) {
            out += ch;
        } else if (byte == ' ') {
            out += '+';
        } else {
            out += '%';
            // The high nibble comes first, then the low one: '/' is 0x2F, so it becomes "%2F".
            out += HEX[byte >> 4];
            out += HEX[byte & 0x0F];
        }
    }
    return out;
}

namespace {

std::string form_decode(std::string_view text) {
    std::string spaced(text);
    // Pluses are replaced before percent decoding, so "%2B" still yields a literal "+" while a
    // bare "+" becomes a space.
    std::replace(spaced.begin(), spaced.end(), '+', ' ');
    return percent_decode_lossy(spaced);
}

}  // namespace

std::vector<FormPair> form_urlencoded_parse(std::string_view input) {
    std::vector<FormPair> pairs;
    while (!input.empty()) {
        const auto amp = input.find('&');
        const auto piece = input.substr(0, amp);
        // An npos from find means this is the last piece. Example: "a=1&&b" gives "a=1", then ""
        // (skipped), then "b" with an empty value.
        input = amp == std::string_view::npos ? std::string_view{} : input.substr(amp + 1);
        if (piece.empty()) continue;
        const auto eq = piece.find('=');
        const auto name = piece.substr(0, eq);
        const auto value = eq == std::string_view::npos ? std::string_view{} : piece.substr(eq + 1);
        pairs.emplace_back(form_decode(name), form_decode(value));
    }
    return pairs;
}

}  // namespace quorvane
