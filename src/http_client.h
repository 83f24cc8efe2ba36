#pragma once
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace quorvane {

// Total time allowed for one request, from the start of connecting until the
// body has been read completely.
inline constexpr std::chrono::milliseconds REQUEST_TIMEOUT{30'000};

// Time allowed for a whole snippet list fetch, all its pages and redirects
// together. A healthy fetch takes well under a second; twice the request
// time-out still lets one slow but honest request finish, while a service
// that drips its pages or never ends its cursors holds a refresh for at most
// two periods of the background loop.
inline constexpr std::chrono::milliseconds FETCH_DEADLINE{60'000};

// No response body is read past this size. A page of 200 real snippets is a
// small part of it (tens of kilobytes each would still fit); a body beyond it
// is a faulty or hostile service, and reading it whole would grow the process
// without end.
inline constexpr std::size_t MAX_RESPONSE_BODY = 32 * 1024 * 1024;

struct HttpClientOptions {
    std::chrono::milliseconds timeout = REQUEST_TIMEOUT;
    std::chrono::milliseconds fetch_deadline = FETCH_DEADLINE;
    // PEM certificates trusted in addition to the built-in roots.
    std::string extra_ca_pem;
};

struct HttpHeader {
    std::string name, value;
};

struct HttpResponse {
    int status = 0;
    // The whole body when it was asked for; the reason when it could not be
    // read completely (a time-out or a broken connection during the body, or
    // "response body larger than 32 MiB").
    Result<std::string> body;
};

// The one HTTPS client of a run, safe to use from several threads at once; its
// connections are reused from request to request. HTTP/1.1 only, certificates
// checked against the built-in roots, "Accept: */*" and no user agent, no
// compression, at most 10 redirects in a row ("Authorization" is dropped when a
// redirect leaves the host), proxies from HTTPS_PROXY / ALL_PROXY / NO_PROXY.
// Only https is requested, on the first hop and on every redirect.
class HttpClient {
public:
    static Result<std::shared_ptr<HttpClient>> create(HttpClientOptions options = {});
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // GET `url`. After the response head arrives, `wants_body(status)` decides
    // whether the body is read; when it is not, the connection is dropped.
    // Errors: "builder error" (a header value that cannot be sent; nothing is
    // sent), "error sending request for url ({url})", "error following
    // redirect for url ({url})" (also for a redirect to another scheme than
    // https). A `deadline` cuts the request's own time-out short.
    Result<HttpResponse> get(std::string_view url, const std::vector<HttpHeader>& headers,
                             const std::function<bool(int status)>& wants_body,
                             std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt) const;

    // Ends every transfer in flight soon (within about a second) and makes
    // every later request fail at once with the sending error. For the exit:
    // nothing then waits for the network. It cannot be undone.
    void abort_transfers();

    const HttpClientOptions& options() const;

private:
    struct Impl;
    explicit HttpClient(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// Whether `value` can stand in a header value: no control character but tab, no DEL.
bool is_valid_header_value(std::string_view value);

}  // namespace quorvane
