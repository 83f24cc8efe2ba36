#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app.h"
#include "runtime.h"

namespace quorvane {

struct AuthCallback {
    std::string token, salt, email;
    bool operator==(const AuthCallback&) const = default;
};

// A "quorvane:" callback URL with its token, salt and email query pairs.
std::optional<AuthCallback> parse_auth_callback(std::string_view url);

void accept_auth_callback(App& app, AuthCallback callback);

// The single-instance hand-over: a later start's arguments (executable first) and working directory.
void handle_second_instance(App& app, std::vector<std::string> args, std::string cwd);

// One deep-link delivery, URLs in order.
void handle_deep_link(App& app, std::vector<std::string> urls);

// Tells an open setup window through auth_ready, or opens one.
Task<void> notify_auth_ready(App& app);

}  // namespace quorvane
