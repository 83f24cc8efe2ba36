// The simulated desktop's notifications, start at login, credential store,
// browser, application-data folder and deep links.
#include "sim/sim_format.h"
#include "sim/sim_shell.h"

namespace quorvane {
namespace {

// The log detail is "service/account". The map key keeps the two parts apart.
std::string entry_name(std::string_view service, std::string_view account) {
    return std::string(service) + "/" + std::string(account);
}

}  // namespace

// These services run on the caller's thread under mutex_, not through the loop. An injected
// failure is logged and returned before any state changes, so nothing is stored on failure.
Result<void> SimShell::notify(std::string_view title, std::string_view body) {
    std::lock_guard lock(mutex_);
    const auto record = add_record("notify", std::string(title) + ": " + std::string(body));
    if (auto failure = failures_.take("notify")) return refuse(record, *failure);
    notifications_.push_back(SimNotification{std::string(title), std::string(body)});
    return {};
}

Result<bool> SimShell::autostart_enabled() {
    std::lock_guard lock(mutex_);
    // The detail holds the state before the failure check, so a failed query still shows what
    // would have been returned.
    const auto record = add_record("autostart_enabled", autostart_ ? "on" : "off");
    if (auto failure = failures_.take("autostart_enabled")) {
        set_error(record, *failure);
        return fail(*failure);
    }
    return autostart_;
}

Result<void> SimShell::enable_autostart() {
    std::lock_guard lock(mutex_);
    const auto record = add_record("enable_autostart");
    if (auto failure = failures_.take("enable_autostart")) return refuse(record, *failure);
    autostart_ = true;
    return {};
}

Result<void> SimShell::disable_autostart() {
    std::lock_guard lock(mutex_);
    const auto record = add_record("disable_autostart");
    if (auto failure = failures_.take("disable_autostart")) return refuse(record, *failure);
    autostart_ = false;
    return {};
}

// The log names the entry, never the secret.
Result<std::string> SimShell::read_credential(std::string_view service, std::string_view account) {
    std::lock_guard lock(mutex_);
    const auto record = add_record("read_credential", entry_name(service, account));
    if (auto failure = failures_.take("read_credential")) {
        set_error(record, *failure);
        return fail(*failure);
    }
    // Keys are (service, account) pairs, so ("a/b", "c") and ("a", "b/c") are separate entries
    // even though both are logged as "a/b/c".
    const auto found = credentials_.find({std::string(service), std::string(account)});
    if (found == credentials_.end()) {
        // A missing entry fails with CREDENTIAL_NOT_FOUND, the same text delete_credential uses,
        // so callers can match on it.
        set_error(record, std::string(CREDENTIAL_NOT_FOUND));
        return fail(std::string(CREDENTIAL_NOT_FOUND));
    }
    return found->second;
}

Result<void> SimShell::write_credential(std::string_view service, std::string_view account,
                                        std::string_view secret) {
    std::lock_guard lock(mutex_);
    const auto record = add_record("write_credential", entry_name(service, account));
    if (auto failure = failures_.take("write_credential")) return refuse(record, *failure);
    // Writing overwrites any secret already stored for the pair.
    credentials_[{std::string(service), std::string(account)}] = std::string(secret);
    return {};
}

Result<void> SimShell::delete_credential(std::string_view service, std::string_view account) {
    std::lock_guard lock(mutex_);
    const auto record = add_record("delete_credential", entry_name(service, account));
    if (auto failure = failures_.take("delete_credential")) return refuse(record, *failure);
    // erase returns the number of entries removed, so zero means the pair was absent.
    if (credentials_.erase({std::string(service), std::string(account)}) == 0)
        return refuse(record, std::string(CREDENTIAL_NOT_FOUND));
    return {};
}

Result<void> SimShell::open_url(std::string_view url) {
    std::lock_guard lock(mutex_);
    const auto record = add_record("open_url", std::string(url));
    if (auto failure = failures_.take("open_url")) return refuse(record, *failure);
    opened_urls_.emplace_back(url);
    return {};
}

Result<std::filesystem::path> SimShell::app_data_dir() {
    std::lock_guard lock(mutex_);
    const auto record = add_record("app_data_dir", data_dir_.path().string());
    if (auto failure = failures_.take("app_data_dir")) {
        set_error(record, *failure);
        return fail(*failure);
    }
    // An empty path means data_dir_ has no directory. That fails here unless an injected failure
    // already did.
    if (data_dir_.path().empty()) {
        set_error(record, "no temporary directory could be made");
        return fail("no temporary directory could be made");
    }
    return data_dir_.path();
}

// Replaces any earlier handler, so only the latest one receives links.
void SimShell::on_deep_link(std::function<void(std::vector<std::string> urls)> handler) {
    std::lock_guard lock(mutex_);
    add_record("on_deep_link");
    deep_link_handler_ = std::move(handler);
}

// The handler is copied under the lock, so a handler replaced later still gets this delivery.
// False when no handler is set or the loop has ended.
bool SimShell::deliver_deep_link(std::vector<std::string> urls) {
    std::function<void(std::vector<std::string>)> handler;
    {
        std::lock_guard lock(mutex_);
        handler = deep_link_handler_;
    }
    if (!handler) return false;
    // The record is written when the event runs on the loop, not when deliver_deep_link is called,
    // so its place in the log follows the work queued before it.
    return loop_.post_event([this, handler = std::move(handler), urls = std::move(urls)] {
        add_record_now("deep_link", sim_join(urls));
        handler(urls);
    });
}

// Sets the state with no log record or failure check.
void SimShell::set_autostart(bool enabled) {
    std::lock_guard lock(mutex_);
    autostart_ = enabled;
}

// Seeds a secret with no log record, so that read_credential can then find it.
void SimShell::set_credential(std::string_view service, std::string_view account, std::string secret) {
    std::lock_guard lock(mutex_);
    credentials_[{std::string(service), std::string(account)}] = std::move(secret);
}

std::vector<SimNotification> SimShell::notifications() const {
    std::lock_guard lock(mutex_);
    return notifications_;
}

bool SimShell::autostart() const {
    std::lock_guard lock(mutex_);
    return autostart_;
}

// Reads the store with no log record or failure check.
std::optional<std::string> SimShell::credential(std::string_view service, std::string_view account) const {
    std::lock_guard lock(mutex_);
    const auto found = credentials_.find({std::string(service), std::string(account)});
    if (found == credentials_.end()) return std::nullopt;
    return found->second;
}

std::vector<std::string> SimShell::opened_urls() const {
    std::lock_guard lock(mutex_);
    return opened_urls_;
}

}  // namespace quorvane
