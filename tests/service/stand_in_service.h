#pragma once
// A stand-in for the snippet service: HTTPS on loopback with a certificate
// authority made at run time. It holds accounts and snippets that it encrypts
// itself, pages them, records every request, and can be told to misbehave.
// Its browser pages: /Quorvane/login?client=desktop signs the login account
// in at once (a redirect to the program's callback URL), /Quorvane/app is a
// small placeholder page.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "login_callback.h"

namespace quorvane::standin {

struct RecordedRequest {
    std::string method;
    std::string path;    // e.g. "/Quorvane/api/snippets"
    std::string query;   // raw query text after "?", exactly as sent, e.g. "limit=200&cursor=a+b%26c"
    std::string target;  // raw request target, path and query as sent
    std::multimap<std::string, std::string> headers;  // names lower-cased, values as sent
    std::string header(const std::string& lower_name) const;  // first value or ""
};

// How one page answer is bent. Pages are counted per request chain, from 1.
struct PageFault {
    std::optional<int> status{};                        // answer with this status instead
    std::optional<std::string> body{};                  // exact body instead of the page JSON
    bool truncate_body = false;                         // declare the full length, send half, close
    std::chrono::milliseconds body_delay{0};            // send the head, then wait before the body
    std::optional<std::string> next_cursor_override{};  // nextCursor value sent on this page
    std::map<std::string, std::string> extra_headers{};
    std::chrono::milliseconds head_delay{0};            // wait before sending anything
    // A valid empty page padded with white space to this many bytes, made as
    // it is sent so the service never holds it (0: the normal page).
    std::uint64_t streamed_body_bytes = 0;
};

struct SnippetSpec {
    std::string title;
    std::string content;  // plaintext; encrypted by the service
    std::vector<std::string> tags;
    std::optional<std::string> shortcut;
};

class StandInService {
public:
    struct Options {
        int port = 0;                   // 0: an ephemeral port
        std::filesystem::path ca_dir;   // empty: a fresh CA in memory; else ca.pem/ca.key there, reused
        std::size_t page_size = 200;
    };
    StandInService();  // default options
    explicit StandInService(Options options);
    ~StandInService();
    StandInService(const StandInService&) = delete;
    StandInService& operator=(const StandInService&) = delete;

    int port() const;
    std::string base_url() const;  // "https://localhost:{port}/Quorvane"
    std::string ca_pem() const;    // the test CA's certificate
    std::string error() const;     // why it is not serving; empty when it is

    // Accounts: the salt is standard Base64; the service derives the key itself.
    void add_account(const std::string& token, const std::string& salt_b64, const std::string& password);
    std::int64_t add_snippet(const std::string& token, const SnippetSpec& spec);  // returns its id; -1: no such account or its salt is not Base64
    // An item written exactly as given (a JSON object or array text), e.g. with malformed Base64.
    void add_raw_item(const std::string& token, const std::string& item_json);

    // Whom the sign-in page signs in; until one is set that page answers 404.
    void set_login_account(LoginAccount account);

    void set_page_fault(int page, PageFault fault);  // page numbers from 1
    // Every page points to another, with the same cursor each time or a new one.
    void set_endless_cursor(bool repeat_same);
    // Requests for the snippet list are first redirected this many times (302, same host).
    void set_redirect_chain(int hops);
    void set_redirect_loop(bool on);                    // redirect to itself forever
    void set_redirect_location(const std::string& url); // the first redirect goes here instead (a chain of one if none is set)
    void clear_faults();

    // Bytes of streamed bodies (PageFault::streamed_body_bytes) handed to
    // connections so far; a client that stops reading stops it growing.
    std::uint64_t streamed_bytes() const;

    std::vector<RecordedRequest> requests() const;
    void clear_requests();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace quorvane::standin
