#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "cached_snippet.h"
#include "guarded.h"
#include "http_client.h"
#include "vault.h"
#include "shell.h"

namespace quorvane {

// Everything the program's parts share, alive for the whole run. Each data
// field has its own lock: take one at a time, copy out, release before slow
// work. The only nesting is `snippets` outer, `vault_key` inner.
struct AppState {
    std::shared_ptr<HttpClient> http_client;                // safe to share; no lock
    Guarded<std::optional<std::string>> device_token;       // present: signed in
    Guarded<std::optional<std::string>> pending_salt;       // present: a sign-in waits for the password
    Guarded<std::vector<CachedSnippet>> snippets;           // the service's order, replaced whole
    Guarded<std::optional<WindowHandle>> prev_hwnd;         // in front when the picker last opened
    std::mutex clipboard_lock;                              // held while the clipboard is written
    Guarded<std::optional<VaultKey>> vault_key;             // present: unlocked
    std::atomic<bool> refresh_loop_running{false};          // the background refresh loop should run
    // Counts ended sessions. A refresh notes it before it copies the token and
    // the key, and installs its list only if no session ended meanwhile, so a
    // signed-out program never gets the old list back. Read under the
    // `snippets` lock when installing; bumped after the token and key are gone.
    std::atomic<std::uint64_t> session_generation{0};
};

// Builds the state with its HTTPS client; a client that cannot be built ends
// the program with "http client init". Tests pass their own client options.
std::unique_ptr<AppState> new_app_state(HttpClientOptions options = {});

}  // namespace quorvane
