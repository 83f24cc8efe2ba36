#include "stand_in_service.h"

#include <sys/socket.h>

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <condition_variable>
#include <mutex>
#include <span>
#include <thread>

#include "connection_threads.h"
#include "snippet_cipher.h"
#include "snippet_pages.h"
#include "test_ca.h"

namespace quorvane::standin {
namespace {

constexpr const char* kListPath = "/Quorvane/api/snippets";
constexpr const char* kRedirectPrefix = "/Quorvane/redirect/";
constexpr const char* kLoginPath = "/Quorvane/login";
constexpr const char* kAppPath = "/Quorvane/app";
constexpr const char* kAppPage =
    "<!doctype html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>Quorvane (stand-in)</title></head>\n"
    "<body><h1>Quorvane (stand-in)</h1><p>The web app is not part of the stand-in service.</p></body></html>\n";
constexpr const char* kHost = "127.0.0.1";

// The cast to unsigned char keeps bytes above 127 from reaching tolower as negative values.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

std::string raw_query(const std::string& target) {
    const auto q = target.find('?');
    // The query text exactly as sent, still percent-encoded, unlike the parsed params.
    return q == std::string::npos ? std::string() : target.substr(q + 1);
}

std::string with_query(std::string path, const std::string& query) {
    if (!query.empty()) path += "?" + query;
    return path;
}

// The auth scheme is case-insensitive; the token is taken exactly.
std::optional<std::string> bearer_token(const httplib::Request& req) {
    if (!req.has_header("Authorization")) return std::nullopt;
    const std::string value = req.get_header_value("Authorization");
    // "Bearer abc" and "bEaReR abc" both give "abc". Any extra spaces after the scheme stay in the
    // token, so such a token matches no account.
    if (value.size() < 7 || lower(value.substr(0, 7)) != "bearer ") return std::nullopt;
    return value.substr(7);
}

// Digits only, at least 1; beyond the range it is simply large.
std::optional<std::size_t> parse_limit(const std::string& text) {
    // The digits-only check refuses "-1", "+5" and " 5" before from_chars is called.
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); }))
        return std::nullopt;
    std::size_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A 30-digit limit becomes SIZE_MAX and is then capped by the page size.
    if (ec == std::errc::result_out_of_range) return SIZE_MAX;
    // "0" and "000" are refused, since a page of no items could not advance.
    if (ec != std::errc() || end != text.data() + text.size() || value == 0) return std::nullopt;
    return value;
}

void answer_text(httplib::Response& res, int status, const std::string& text) {
    res.status = status;
    res.set_content(text + "\n", "text/plain");
}

}  // namespace

std::string RecordedRequest::header(const std::string& lower_name) const {
    const auto it = headers.find(lower_name);
    return it == headers.end() ? std::string() : it->second;
}

struct StandInService::Impl {
    struct Account {
        std::string salt_b64;
        std::string password;
        // PBKDF2 runs in add_snippet for an account's first snippet only.
        std::optional<SnippetKey> key;  // derived on first use, then kept
        std::vector<std::string> items;  // item JSON texts in insertion order
    };
    struct CursorState {
        int page;
        std::size_t offset;
    };
    // What one page answer is, worked out under the lock and sent outside it.
    struct PageAnswer {
        std::string body;
        // Left default-constructed when the page has no fault set.
        PageFault fault;
    };

    Options options;
    std::string error;
    CertifiedKey ca;
    CertifiedKey server_key;
    std::string ca_pem;
    int port = 0;

    // Declared before the server: connection threads use it until the server is gone.
    ConnectionRegistry connections;
    std::unique_ptr<httplib::SSLServer> server;
    std::thread listener;

    mutable std::mutex mutex;
    std::condition_variable stop_signal;
    bool stopping = false;
    std::map<std::string, Account> accounts;
    std::int64_t next_id = 1;
    // Keyed by page number, where 1 is the page served without a cursor.
    std::map<int, PageFault> faults;
    // Unset means normal paging. true hands out the same cursor every time; false hands out a
    // fresh cursor for each page without end.
    std::optional<bool> endless_repeat_same;
    // The number of /redirect/N hops before a list request is served; 0 turns the chain off.
    int redirect_hops = 0;
    bool redirect_loop = false;
    std::optional<std::string> redirect_location;
    std::map<std::string, CursorState> cursors;  // every cursor issued, to the page it leads to
    std::optional<LoginAccount> login_account;

    // Counts bytes handed to the sink by stream_page; read through streamed_bytes().
    std::atomic<std::uint64_t> streamed{0};

    mutable std::mutex requests_mutex;
    std::vector<RecordedRequest> recorded;

    explicit Impl(Options o) : options(std::move(o)) {}

    // False when the service is stopping, so the caller gives up at once.
    bool wait(std::chrono::milliseconds d) {
        // A zero or negative delay returns at once without taking the lock.
        if (d <= std::chrono::milliseconds::zero()) return true;
        std::unique_lock lock(mutex);
        // wait_for with a predicate returns true when stopping became true, so the result is
        // inverted. A stop() during a delayed answer wakes the handler at once.
        return !stop_signal.wait_for(lock, d, [this] { return stopping; });
    }

    void record(const httplib::Request& req) {
        RecordedRequest r;
        r.method = req.method;
        r.path = req.path;
        r.target = req.target;
        r.query = raw_query(req.target);
        // Names are lower-cased so that RecordedRequest::header lookups work with lower-case
        // names.
        for (const auto& [name, value] : req.headers) r.headers.emplace(lower(name), value);
        std::lock_guard lock(requests_mutex);
        recorded.push_back(std::move(r));
    }

    void start() {
        std::string ca_error;
        ca = load_or_make_ca(options.ca_dir, ca_error);
        if (!ca.cert) {
            error = ca_error;
            return;
        }
        ca_pem = certificate_pem(ca.cert.get());
        server_key = make_server_certificate(ca);
        if (!server_key.cert) {
            error = "could not make the server certificate";
            return;
        }
        server = std::make_unique<httplib::SSLServer>(server_key.cert.get(), server_key.key.get());
        if (!server->is_valid()) {
            error = "could not set up TLS";
            return;
        }
        // Each task queue the server asks for is a ConnectionThreads tied to this service's
        // registry, which is how stop() can reach idle connections.
        server->new_task_queue = [this] { return new ConnectionThreads(connections); };
        // The library's default adds SO_REUSEPORT, which would let a second
        // instance share a fixed port silently.
        server->set_socket_options([](socket_t sock) {
            int yes = 1;
            ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        });
        server->set_keep_alive_max_count(100);
        // Without it a page written in two pieces waits out the client's delayed ACK (40 ms).
        server->set_tcp_nodelay(true);
        // Runs before any route is matched, so requests to unknown paths are recorded too.
        // Returning Unhandled lets routing go on.
        server->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
            record(req);
            connections.note_current(req.ssl);
            return httplib::Server::HandlerResponse::Unhandled;
        });
        server->Get(kListPath, [this](const httplib::Request& req, httplib::Response& res) { list(req, res); });
        server->Get(kLoginPath, [this](const httplib::Request& req, httplib::Response& res) { login(req, res); });
        server->Get(kAppPath, [](const httplib::Request&, httplib::Response& res) {
            res.set_content(kAppPage, "text/html; charset=utf-8");
        });
        server->Get(std::string(kRedirectPrefix) + "loop",
                    [](const httplib::Request& req, httplib::Response& res) {
                        // The loop route redirects to itself, carrying the query along each time.
                        res.set_redirect(with_query(std::string(kRedirectPrefix) + "loop", raw_query(req.target)));
                    });
        // The number is limited to 1 to 9 digits, so the std::stoi in redirect_hop cannot
        // overflow.
        server->Get(std::string(kRedirectPrefix) + R"((\d{1,9}))",
                    [this](const httplib::Request& req, httplib::Response& res) { redirect_hop(req, res); });

        if (options.port == 0) {
            // Port 0 lets the kernel choose; bind_to_any_port returns the chosen port, or a value
            // not above 0 on failure.
            port = server->bind_to_any_port(kHost);
        } else {
            port = server->bind_to_port(kHost, options.port) ? options.port : -1;
        }
        if (port <= 0) {
            // The listener thread is never started on this path, so stop() only sets flags and
            // cuts the empty registry.
            error = "cannot listen on " + std::string(kHost) + ":" + std::to_string(options.port);
            port = 0;
            return;
        }
        listener = std::thread([this] { server->listen_after_bind(); });
        // stop() does nothing until the accept loop runs, and the destructor relies on it.
        while (!server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    // stopping is set and signalled first, so handlers sleeping in wait() give up. server->stop()
    // ends the accept loop. cut_all shuts down the sockets of connections, including idle
    // keep-alive ones, so their threads return. The join then waits for listen_after_bind to
    // return.
    void stop() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        stop_signal.notify_all();
        if (server) server->stop();
        connections.cut_all();
        if (listener.joinable()) listener.join();
    }

    // Signs in without asking anything: the stand-in has one account to offer.
    void login(const httplib::Request& req, httplib::Response& res) {
        if (req.get_param_value("client") != "desktop") {
            answer_text(res, 400, "this sign-in page serves client=desktop only");
            return;
        }
        std::optional<LoginAccount> account;
        {
            std::lock_guard lock(mutex);
            // A copy is taken under the lock, and the redirect is built outside it.
            account = login_account;
        }
        if (!account) {
            answer_text(res, 404, "no account to sign in (the stand-in was given none)");
            return;
        }
        res.set_redirect(login_callback_url(*account));
    }

    void list(const httplib::Request& req, httplib::Response& res) {
        std::optional<std::string> location;
        {
            std::lock_guard lock(mutex);
            const std::string query = raw_query(req.target);
            // A redirect loop takes precedence over a hop chain. A set redirect_location replaces
            // the generated path in both cases and also turns redirection on by itself.
            if (redirect_loop) {
                location = redirect_location.value_or(with_query(std::string(kRedirectPrefix) + "loop", query));
            } else if (redirect_hops > 0 || redirect_location) {
                location = redirect_location.value_or(with_query(std::string(kRedirectPrefix) + "1", query));
            }
        }
        if (location) {
            res.set_redirect(*location);
            return;
        }
        serve_page(req, res);
    }

    void redirect_hop(const httplib::Request& req, httplib::Response& res) {
        const int hop = std::stoi(req.matches[1]);
        bool again = false;
        {
            std::lock_guard lock(mutex);
            // With redirect_hops 3, the list redirects to /1, /1 to /2 and /2 to /3, and /3 serves
            // the page: three redirects in all.
            again = hop < redirect_hops;
        }
        if (again) {
            res.set_redirect(with_query(std::string(kRedirectPrefix) + std::to_string(hop + 1), raw_query(req.target)));
            return;
        }
        serve_page(req, res);
    }

    // Works out the page under the lock; answers errors directly.
    std::optional<PageAnswer> build_page(const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(mutex);
        const auto token = bearer_token(req);
        // A missing or malformed header and an unknown token all get 401.
        const auto account = token ? accounts.find(*token) : accounts.end();
        if (account == accounts.end()) {
            res.status = 401;
            res.set_header("WWW-Authenticate", "Bearer");
            return std::nullopt;
        }
        // limit is required: without it the answer is 400, just as for a bad value.
        const auto limit = req.has_param("limit") ? parse_limit(req.get_param_value("limit")) : std::nullopt;
        if (!limit) {
            answer_text(res, 400, "limit must be a positive whole number");
            return std::nullopt;
        }
        // A request without a cursor starts at page 1, offset 0.
        CursorState at{1, 0};
        if (req.has_param("cursor")) {
            const auto it = cursors.find(req.get_param_value("cursor"));
            if (it == cursors.end()) {
                answer_text(res, 400, "unknown cursor");
                return std::nullopt;
            }
            at = it->second;
        }
        const std::vector<std::string>& items = account->second.items;
        // Example: limit 500 with page_size 200 gives count 200. With 450 items at offset 400,
        // begin is 400, end is 450 and next_offset is 600. 600 is not below 450, so normal paging
        // issues no cursor.
        const std::size_t count = std::min(*limit, options.page_size);
        // An offset past the end, as endless cursors can reach, gives an empty page.
        const std::size_t begin = std::min(at.offset, items.size());
        const std::size_t end = begin + std::min(count, items.size() - begin);
        const std::size_t next_offset = at.offset + count;

        PageAnswer answer;
        if (const auto f = faults.find(at.page); f != faults.end()) answer.fault = f->second;
        std::optional<std::string> next;
        // The cursor comes from the page's fault override first, then endless mode, then normal
        // paging.
        if (answer.fault.next_cursor_override) {
            next = answer.fault.next_cursor_override;
        } else if (endless_repeat_same) {
            next = *endless_repeat_same ? repeated_cursor() : page_cursor(at.page + 1, next_offset);
        } else if (next_offset < items.size()) {
            next = page_cursor(at.page + 1, next_offset);
        }
        // Every cursor handed out is remembered. A repeated cursor text is overwritten to point at
        // the latest page it was issued for.
        if (next) cursors[*next] = {at.page + 1, next_offset};
        answer.body = page_body(std::span(items).subspan(begin, end - begin), next);
        return answer;
    }

    // `{"items":[],"nextCursor":null` then spaces and the closing brace, one
    // piece at a time.
    void stream_page(httplib::Response& res, std::uint64_t size) {
        static const std::string head = R"({"items":[],"nextCursor":null)";
        res.set_content_provider(
            size, "application/json", [this, size](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                // Pieces are at most 64 KiB. Each byte comes from the head, is a space, or is the
                // closing brace at the last position: with size 32, bytes 0 to 28 are the head, 29
                // and 30 are spaces, and 31 is '}'.
                std::string piece(std::min<std::size_t>(length, 64 * 1024), ' ');
                for (std::size_t i = 0; i < piece.size(); ++i) {
                    const std::uint64_t at = offset + i;
                    if (at < head.size()) piece[i] = head[at];
                    if (at + 1 == size) piece[i] = '}';
                }
                if (!sink.write(piece.data(), piece.size())) return false;
                // Counts only pieces the sink accepted.
                streamed += piece.size();
                return true;
            });
    }

    void serve_page(const httplib::Request& req, httplib::Response& res) {
        auto answer = build_page(req, res);
        if (!answer) return;
        const PageFault& fault = answer->fault;
        // head_delay comes before the status and headers. A stop during it answers 503.
        if (!wait(fault.head_delay)) {
            res.status = 503;
            return;
        }
        res.status = fault.status.value_or(200);
        for (const auto& [name, value] : fault.extra_headers) res.set_header(name, value);
        auto content = std::make_shared<const std::string>(
            fault.body ? *fault.body : fault.status ? std::string() : std::move(answer->body));
        // Streaming replaces the body completely, and content is not sent.
        if (fault.streamed_body_bytes > 0) return stream_page(res, fault.streamed_body_bytes);
        // An empty body leaves only the status and headers.
        if (content->empty()) return;
        if (!fault.truncate_body && fault.body_delay <= std::chrono::milliseconds::zero()) {
            res.set_content(*content, "application/json");
            return;
        }
        res.set_content_provider(
            content->size(), "application/json",
            [this, content, truncate = fault.truncate_body, delay = fault.body_delay](
                std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                // The body delay is waited once, on the first call, before any body byte is
                // written.
                if (offset == 0 && !wait(delay)) return false;
                if (truncate) {
                    // Returning false after half makes the library drop the connection.
                    sink.write(content->data(), content->size() / 2);
                    return false;
                }
                return sink.write(content->data() + offset, length);
            });
    }
};

// Delegates with default Options, so it starts the server just as the other constructor does.
StandInService::StandInService() : StandInService(Options{}) {}

StandInService::StandInService(Options options) : impl_(std::make_unique<Impl>(std::move(options))) {
    impl_->start();
}

// stop() runs before Impl's members are destroyed, so no connection thread is left using them.
StandInService::~StandInService() { impl_->stop(); }

int StandInService::port() const { return impl_->port; }

std::string StandInService::base_url() const {
    return "https://localhost:" + std::to_string(impl_->port) + "/Quorvane";
}

std::string StandInService::ca_pem() const { return impl_->ca_pem; }

std::uint64_t StandInService::streamed_bytes() const { return impl_->streamed.load(); }

std::string StandInService::error() const { return impl_->error; }

void StandInService::add_account(const std::string& token, const std::string& salt_b64, const std::string& password) {
    std::lock_guard lock(impl_->mutex);
    // Adding a token again replaces its salt and password and drops its derived key and all its
    // items.
    impl_->accounts[token] = Impl::Account{salt_b64, password, std::nullopt, {}};
}

std::int64_t StandInService::add_snippet(const std::string& token, const SnippetSpec& spec) {
    std::lock_guard lock(impl_->mutex);
    const auto it = impl_->accounts.find(token);
    // Returns -1 for an unknown token, or for a salt that is not Base64, in which case no key can
    // be derived.
    if (it == impl_->accounts.end()) return -1;
    Impl::Account& account = it->second;
    if (!account.key) {
        account.key = derive_snippet_key(account.password, account.salt_b64);
        if (!account.key) return -1;
    }
    // Ids start at 1 and are unique across all accounts.
    const std::int64_t id = impl_->next_id++;
    account.items.push_back(snippet_item_json(id, spec, seal_content(*account.key, spec.content)));
    return id;
}

void StandInService::add_raw_item(const std::string& token, const std::string& item_json) {
    std::lock_guard lock(impl_->mutex);
    const auto it = impl_->accounts.find(token);
    // An unknown token is silently ignored, and the text is stored as given without checks.
    if (it != impl_->accounts.end()) it->second.items.push_back(item_json);
}

void StandInService::set_login_account(LoginAccount account) {
    std::lock_guard lock(impl_->mutex);
    impl_->login_account = std::move(account);
}

void StandInService::set_page_fault(int page, PageFault fault) {
    std::lock_guard lock(impl_->mutex);
    impl_->faults[page] = std::move(fault);
}

void StandInService::set_endless_cursor(bool repeat_same) {
    std::lock_guard lock(impl_->mutex);
    impl_->endless_repeat_same = repeat_same;
}

void StandInService::set_redirect_chain(int hops) {
    std::lock_guard lock(impl_->mutex);
    // A negative hop count is clamped to 0, which turns the chain off.
    impl_->redirect_hops = std::max(hops, 0);
}

void StandInService::set_redirect_loop(bool on) {
    std::lock_guard lock(impl_->mutex);
    impl_->redirect_loop = on;
}

void StandInService::set_redirect_location(const std::string& url) {
    std::lock_guard lock(impl_->mutex);
    impl_->redirect_location = url;
}

// Resets faults and redirects only. Accounts, issued cursors, the login account and recorded
// requests stay.
void StandInService::clear_faults() {
    std::lock_guard lock(impl_->mutex);
    impl_->faults.clear();
    impl_->endless_repeat_same.reset();
    impl_->redirect_hops = 0;
    impl_->redirect_loop = false;
    impl_->redirect_location.reset();
}

std::vector<RecordedRequest> StandInService::requests() const {
    std::lock_guard lock(impl_->requests_mutex);
    // Returns a copy, so the caller can read it while new requests keep being recorded.
    return impl_->recorded;
}

void StandInService::clear_requests() {
    std::lock_guard lock(impl_->requests_mutex);
    impl_->recorded.clear();
}

}  // namespace quorvane::standin
