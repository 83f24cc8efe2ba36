/*
 * Builds the shared state: it creates the HTTP client from the given options, stops the program if
 * that fails, then installs the client.
 */
#include "state.h"

#include "fatal.h"

namespace quorvane {

std::unique_ptr<AppState> new_app_state(HttpClientOptions options) {
    auto client = HttpClient::create(std::move(options));
    if (!client) fatal_stop("http client init", client.error());
    auto state = std::make_unique<AppState>();
    state->http_client = std::move(*client);
    return state;
}

}  // namespace quorvane
