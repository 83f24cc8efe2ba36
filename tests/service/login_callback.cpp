/*
 * Builds the desktop callback URL by form-encoding token, salt and email and joining them as query
 * parameters in that order. Encoding is byte by byte, so each byte of a multi-byte UTF-8 character
 * becomes its own %XX.
 */
#include "login_callback.h"

namespace quorvane::standin {

std::string form_encode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '*' ||
                          c == '-' || c == '.' || c == '_';
        if (kept) {
            out += ch;
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            // High nibble, then low nibble: '/' (0x2F) becomes "%2F".
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string login_callback_url(const LoginAccount& account) {
    return "quorvane://auth?token=" + form_encode(account.token) + "&salt=" + form_encode(account.salt_b64) +
           "&email=" + form_encode(account.email);
}

}  // namespace quorvane::standin
