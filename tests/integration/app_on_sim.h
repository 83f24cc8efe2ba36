#pragma once
// The program's handle on the simulated desktop, with a small vault of
// snippets encrypted straight with OpenSSL (the service's side of the cipher).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app.h"
#include "dispatch_command.h"
#include "lib.h"
#include "runtime.h"
#include "sim/sim_shell.h"
#include "snippet_cipher.h"
#include "state.h"

namespace quorvane::test {

using namespace std::chrono_literals;

// Where `op` first stands in a recorded sequence of operations (its size when absent).
inline std::size_t index_of(const std::vector<std::string>& ops, std::string_view op) {
    return static_cast<std::size_t>(std::find(ops.begin(), ops.end(), op) - ops.begin());
}

inline VaultKey test_key(std::uint8_t seed = 1) {
    VaultKey key{};
    for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(seed * 31 + i);
    return key;
}

inline CachedSnippet sealed_snippet(std::int64_t id, std::string title, std::string_view text,
                                    const VaultKey& key = test_key()) {
    const auto sealed = standin::seal_content(key, text);
    CachedSnippet snippet;
    snippet.id = id;
    snippet.title = std::move(title);
    snippet.cipher = standin::base64_decode(sealed.cipher_b64).value();
    snippet.iv = standin::base64_decode(sealed.iv_b64).value();
    return snippet;
}

// Declaration order is destruction order reversed: the run time stops before
// the state and the sim go.
class AppOnSim : public ::testing::Test {
protected:
    void unlock(const VaultKey& key = test_key()) { state_->vault_key.replace(key); }
    void cache(std::vector<CachedSnippet> list) { state_->snippets.replace(std::move(list)); }

    // The loop on a thread of the sim's own, with the program's command and
    // run-event handlers (so closing the last window does not end it).
    void start_loop() {
        sim_.set_command_handler([this](CommandCall& call) { return dispatch_command(app_, call); });
        sim_.start_loop_thread([this](RunEvent& event) { handle_run_event(app_, event); });
        loop_started_ = true;
        ASSERT_TRUE(sim_.wait_until([this] { return sim_.loop_state() == SimLoop::State::Running; }));
    }
    std::future<Result<Json>> invoke(std::string name, Json args = Json::object()) {
        return sim_.invoke(std::move(name), std::move(args), "picker");
    }
    // The reply, or a failure text saying that none came in time.
    static Result<Json> reply(std::future<Result<Json>>& pending, std::chrono::seconds timeout = 10s) {
        if (pending.wait_for(timeout) != std::future_status::ready) return fail("<no reply>");
        return pending.get();
    }

    void TearDown() override {
        if (loop_started_) {
            sim_.stop();
            sim_.join_loop_thread();
        }
    }

    SimShell sim_;
    std::unique_ptr<AppState> state_ = new_app_state();
    Runtime runtime_;
    App app_{sim_, runtime_, *state_, "https://snippets.test/Quorvane"};
    TasksEndHere tasks_end_here_{runtime_};
    bool loop_started_ = false;
};

}  // namespace quorvane::test
