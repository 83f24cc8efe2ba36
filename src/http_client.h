#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace quorvane {

// Total time allowed for one request, from the start of connecting until the
// body has been read completely.
inline constexpr std::chrono::milliseconds REQUEST_TIMEOUT{30'000};

struct HttpClientOptions {
    std::chrono::milliseconds timeout = REQUEST_TIMEOUT;
    // PEM certificates trusted in addition to the built-in roots.
    std::string extra_ca_pem;
};

struct HttpHeader {
    std::string name, value;
};

struct HttpResponse {
    int status = 0;
    // The whole body when it was asked for; the reason when it could not be
    // read completely (a time-out or a broken connection during the body).
    Result<std::string> body;
};

// The one HTTPS client of a run, safe to use from several threads at once; its
// connections are reused from request to request. HTTP/1.1 only, certificates
// checked against the built-in roots, "Accept: */*" and no user agent, no
// compression, at most 10 redirects in a row ("Authorization" is dropped when a
// redirect leaves the host), proxies from HTTPS_PROXY / ALL_PROXY / NO_PROXY.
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
    // redirect for url ({url})".
    Result<HttpResponse> get(std::string_view url, const std::vector<HttpHeader>& headers,
                             const std::function<bool(int status)>& wants_body) const;

private:
    struct Impl;
    explicit HttpClient(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// Whether `value` can stand in a header value: no control character but tab, no DEL.
bool is_valid_header_value(std::string_view value);

}  // namespace quorvane
