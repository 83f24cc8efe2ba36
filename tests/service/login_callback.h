#pragma once
// The sign-in page's answer: the browser is sent on to the desktop program's
// callback URL, which carries the account's token, salt and email.
#include <string>
#include <string_view>

namespace quorvane::standin {

struct LoginAccount {
    std::string token;
    std::string salt_b64;
    std::string email;
};

// "quorvane://auth?token=T&salt=S&email=E", each value form-urlencoded.
std::string login_callback_url(const LoginAccount& account);

// application/x-www-form-urlencoded: letters, digits and "*-._" stay, a space
// is "+", every other byte "%XX". The service's own, so it checks the program's reader.
std::string form_encode(std::string_view text);

}  // namespace quorvane::standin
