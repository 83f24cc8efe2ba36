#pragma once
// The program on the simulated desktop against the stand-in service over real
// HTTPS, with one account whose key the test knows, for the session, the tray
// and the refresh loop.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app.h"
#include "base64.h"
#include "credentials.h"
#include "dispatch_command.h"
#include "lib.h"
#include "runtime.h"
#include "setup_app.h"
#include "sim/sim_shell.h"
#include "stand_in_service.h"
#include "state.h"
#include "tray.h"
#include "tray_items.h"
#include "vault.h"

namespace quorvane::test {

using namespace std::chrono_literals;

inline constexpr const char* TOKEN = "device-token-1";
inline constexpr const char* SALT = "c2FsdHNhbHRzYWx0c2FsdA==";
inline constexpr const char* PASSWORD = "correct horse battery";

inline const VaultKey& account_key() {
    static const VaultKey key = derive_vault_key(PASSWORD, SALT).value();
    return key;
}

inline std::vector<std::string> entry_ids(const Menu& menu) {
    std::vector<std::string> ids;
    for (const auto& e : menu.entries) ids.push_back(e.kind == MenuEntry::Kind::Separator ? "-" : e.id);
    return ids;
}

inline const std::vector<std::string> SIGNED_OUT_IDS = {"sign_in", "-", "autostart", "-", "quit"};
inline const std::vector<std::string> SIGNED_IN_ACTIONS = {"-",         "search", "refresh",  "open_browser", "-",
                                                           "autostart", "-",      "sign_out", "quit"};

// Declaration order is destruction order reversed: the run time's tasks end
// before the state, the sim and the service go.
class SessionOnSim : public ::testing::Test {
protected:
    SessionOnSim() {
        service_.add_account(TOKEN, SALT, PASSWORD);
        app_.refresh_interval = 200ms;
    }

    void TearDown() override {
        if (loop_started_) {
            sim_.stop();
            sim_.join_loop_thread();
        }
    }

    void start_loop() {
        sim_.set_command_handler([this](CommandCall& call) { return dispatch_command(app_, call); });
        sim_.start_loop_thread([this](RunEvent& event) { handle_run_event(app_, event); });
        loop_started_ = true;
        ASSERT_TRUE(sim_.wait_until([this] { return sim_.loop_state() == SimLoop::State::Running; }));
    }
    // The setup hook on the loop, as the shell runs it; it starts the session restore.
    void start_app() {
        start_loop();
        ASSERT_TRUE(run_on_event_loop_and_wait(sim_, [this] { return setup_app(app_); }).has_value());
    }
    // Only the tray icon with the setup hook's first menu, for tests that drive the session themselves.
    void start_with_tray() {
        start_loop();
        ASSERT_TRUE(sim_.create_tray_icon(TRAY_ICON_ID, RgbaImage{32, 32, {}}, Menu{first_tray_menu()}).has_value());
    }

    void store_credentials(const std::string& token = TOKEN, const VaultKey& key = account_key()) {
        sim_.set_credential(KEYRING_SERVICE, KEYRING_TOKEN_ACCOUNT, token);
        sim_.set_credential(KEYRING_SERVICE, KEYRING_KEY_ACCOUNT, base64_encode(key));
    }
    void sign_in_state(const std::string& token = TOKEN) {
        state_->device_token.replace(token);
        state_->vault_key.replace(account_key());
    }
    std::int64_t add_snippet(const std::string& title, const std::string& content,
                             std::optional<std::string> shortcut = {}) {
        return service_.add_snippet(TOKEN, {title, content, {}, std::move(shortcut)});
    }

    void click(const std::string& id) {
        ASSERT_TRUE(sim_.click_menu(id));
        ASSERT_TRUE(sim_.wait_idle());
    }
    std::size_t menus_set() const { return sim_.tray_menus_set(TRAY_ICON_ID).size(); }
    bool wait_menus(std::size_t n) {
        return sim_.wait_until([&] { return menus_set() >= n; }, 20s);
    }
    std::vector<std::string> shown_ids() const { return entry_ids(sim_.tray_icon(TRAY_ICON_ID)->menu); }
    bool wait_requests(std::size_t n, std::chrono::milliseconds timeout = 20s) {
        return sim_.wait_until([&] { return service_.requests().size() >= n; }, timeout);
    }
    std::size_t count(std::string_view op) const { return sim_.records(op).size(); }
    bool credentials_stored(std::string_view account) const {
        return sim_.credential(KEYRING_SERVICE, account).has_value();
    }

    standin::StandInService service_;
    SimShell sim_;
    std::unique_ptr<AppState> state_ = new_app_state({.timeout = 5s, .extra_ca_pem = service_.ca_pem()});
    Runtime runtime_;
    App app_{sim_, runtime_, *state_, service_.base_url()};
    TasksEndHere tasks_end_here_{runtime_};
    bool loop_started_ = false;
};

}  // namespace quorvane::test
