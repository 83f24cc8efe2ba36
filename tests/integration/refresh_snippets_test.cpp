// The snippet list refresh through the real HTTPS client and TLS against the
// stand-in service on loopback.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <string>
#include <thread>

#include "api.h"
#include "cache.h"
#include "plain_listener.h"
#include "stand_in_service.h"
#include "state.h"
#include "vault.h"

namespace quorvane {
namespace {

using namespace std::chrono_literals;
using standin::PageFault;
using standin::StandInService;

// The account registered with the test service in SetUp. Snippets the service seals must open with
// the key derived from PASSWORD and SALT.
constexpr const char* TOKEN = "device-token-1";
constexpr const char* SALT = "c2FsdHNhbHRzYWx0c2FsdA==";
constexpr const char* PASSWORD = "correct horse battery";

// The key is derived once per process and kept in a function-local static; value() throws if the
// derivation fails.
const VaultKey& account_key() {
    static const VaultKey key = derive_vault_key(PASSWORD, SALT).value();
    return key;
}

// A record that no refresh would produce, to show whether the list was replaced.
CachedSnippet sentinel_record() {
    CachedSnippet record;
    record.id = 999'999;
    record.title = "from an earlier refresh";
    return record;
}

// SetUp trusts the service's CA with a 5 s time-out and installs the token, the key and a
// one-record sentinel list. That lets every failing refresh be checked for leaving the list
// exactly as it was.
class RefreshSnippets : public ::testing::Test {
protected:
    void SetUp() override {
        service_.add_account(TOKEN, SALT, PASSWORD);
        state_ = new_app_state({.timeout = 5s, .extra_ca_pem = service_.ca_pem()});
        state_->device_token.replace(std::string(TOKEN));
        state_->vault_key.replace(account_key());
        state_->snippets.replace({sentinel_record()});
    }

    // Adds count snippets in order, titled "title 0", "title 1" and so on, each with one tag and
    // no shortcut.
    void add_snippets(int count) {
        for (int i = 0; i < count; ++i) {
            service_.add_snippet(TOKEN, {"title " + std::to_string(i), "content " + std::to_string(i), {"t"}, {}});
        }
    }

    Result<void> refresh() { return refresh_snippets(*state_, service_.base_url()); }
    std::vector<CachedSnippet> cached() { return state_->snippets.copy(); }
    // True only when the list is still exactly the single sentinel record.
    bool list_untouched() {
        auto list = cached();
        return list.size() == 1 && list[0] == sentinel_record();
    }
    // The URL of the first page as it appears in the client's error texts. The page size is 200.
    std::string first_page_url() const { return service_.base_url() + "/api/snippets?limit=200"; }

    StandInService service_;
    std::unique_ptr<AppState> state_;
};

// 450 snippets at 200 per page come as pages of 200, 200 and 50, so the refresh makes three
// requests. The result must keep the service's order with ids rising, hold 12-byte nonces and keep
// the content sealed until decrypted.
TEST_F(RefreshSnippets, FetchesEveryPageInOrderAndKeepsTheContentEncrypted) {
    service_.add_snippet(TOKEN, {"first", "hello \xE2\x9C\x93", {"work", "mail"}, std::string("hw")});
    add_snippets(449);

    ASSERT_TRUE(refresh().has_value());
    const auto list = cached();
    ASSERT_EQ(list.size(), 450u);
    EXPECT_EQ(list[0].title, "first");
    EXPECT_EQ(list[0].tags, (std::vector<std::string>{"work", "mail"}));
    EXPECT_EQ(list[0].shortcut, std::optional<std::string>("hw"));
    EXPECT_EQ(list[1].shortcut, std::nullopt);
    EXPECT_EQ(list[449].title, "title 448");
    for (std::size_t i = 0; i < list.size(); ++i) {
        EXPECT_FALSE(list[i].is_legacy) << i;
        EXPECT_EQ(list[i].iv.size(), 12u);
        if (i > 0) {
            EXPECT_LT(list[i - 1].id, list[i].id);
        }
    }
    EXPECT_EQ(decrypt_snippet(account_key(), list[0].cipher, list[0].iv).value(), "hello \xE2\x9C\x93");

    const auto requests = service_.requests();
    ASSERT_EQ(requests.size(), 3u);
    // The target carries the base URL's /Quorvane path ahead of the API path.
    EXPECT_EQ(requests[0].target, "/Quorvane/api/snippets?limit=200");
    EXPECT_TRUE(requests[1].query.starts_with("limit=200&cursor="));
    const auto& headers = requests[0];
    EXPECT_EQ(headers.header("authorization"), std::string("Bearer ") + TOKEN);
    EXPECT_EQ(headers.header("accept"), "*/*");
    // The request sends no user-agent and no accept-encoding header.
    EXPECT_EQ(headers.headers.count("user-agent"), 0u);
    EXPECT_EQ(headers.headers.count("accept-encoding"), 0u);
    EXPECT_EQ(headers.method, "GET");
}

// The override makes page 1 name a next cursor even though three snippets fit on one page, so a
// second request is made. Its query shows the encoding: a space becomes '+', '&' becomes %26, and
// '/', '+', '=' and '~' are percent-encoded. An empty cursor is still sent as "cursor=".
TEST_F(RefreshSnippets, CursorIsSentFormUrlencoded) {
    add_snippets(3);
    const struct {
        std::string cursor, query;
    } cases[] = {
        {"a b&c", "limit=200&cursor=a+b%26c"},
        {"", "limit=200&cursor="},
        {"\xC3\xA9/+=~", "limit=200&cursor=%C3%A9%2F%2B%3D%7E"},
    };
    for (const auto& c : cases) {
        service_.clear_requests();
        service_.clear_faults();
        PageFault fault;
        fault.next_cursor_override = c.cursor;
        service_.set_page_fault(1, fault);
        ASSERT_TRUE(refresh().has_value()) << c.cursor;
        const auto requests = service_.requests();
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[1].query, c.query);
    }
}

// With no snippets at all, the refresh succeeds and replaces the sentinel with an empty list.
TEST_F(RefreshSnippets, EmptyFirstPageEmptiesTheList) {
    ASSERT_TRUE(refresh().has_value());
    EXPECT_TRUE(cached().empty());
}

// Missing either the key or the token gives not_authenticated before any request is sent.
TEST_F(RefreshSnippets, NeedsTokenAndKeyAndSendsNothingWithoutThem) {
    state_->vault_key.replace(std::nullopt);
    EXPECT_EQ(refresh().error(), "not_authenticated");
    state_->vault_key.replace(account_key());
    state_->device_token.replace(std::nullopt);
    EXPECT_EQ(refresh().error(), "not_authenticated");
    EXPECT_TRUE(service_.requests().empty());
    EXPECT_TRUE(list_untouched());
}

// The 401 comes on the third page, after two pages were read. The list is still untouched, so
// pages are collected first and installed only once every page has succeeded.
TEST_F(RefreshSnippets, ExpiredTokenOnALaterPageLeavesTheListAsItWas) {
    add_snippets(450);
    PageFault fault;
    fault.status = 401;
    service_.set_page_fault(3, fault);
    EXPECT_EQ(refresh().error(), "token_expired");
    EXPECT_EQ(service_.requests().size(), 3u);
    EXPECT_TRUE(list_untouched());
}

// Every case fails on page 1 and leaves the list untouched. HTTP errors are reported with their
// status and reason phrase; 599 has no phrase. A 204, an empty body, HTML, a cut-off body and JSON
// followed by garbage all give the same decoding error.
TEST_F(RefreshSnippets, ServiceErrorsAndUnreadableBodies) {
    add_snippets(2);
    const struct {
        const char* name;
        PageFault fault;
        std::string error;
    } cases[] = {
        {"404", {.status = 404}, "api_error:404 Not Found"},
        {"500", {.status = 500, .body = std::string("oops")}, "api_error:500 Internal Server Error"},
        {"599", {.status = 599}, "api_error:599 <unknown status code>"},
        {"413", {.status = 413}, "api_error:413 Content Too Large"},
        {"302 without Location", {.status = 302}, "api_error:302 Found"},
        {"204", {.status = 204}, "error decoding response body"},
        {"empty body", {.body = std::string()}, "error decoding response body"},
        {"html", {.body = std::string("<!doctype html><html><body>Sign in</body></html>")},
         "error decoding response body"},
        {"truncated", {.truncate_body = true}, "error decoding response body"},
        {"trailing garbage", {.body = std::string(R"({"items":[]} x)")}, "error decoding response body"},
    };
    for (const auto& c : cases) {
        service_.clear_faults();
        service_.set_page_fault(1, c.fault);
        const auto result = refresh();
        ASSERT_FALSE(result.has_value()) << c.name;
        EXPECT_EQ(result.error(), c.error) << c.name;
        EXPECT_TRUE(list_untouched()) << c.name;
    }
}

// A record whose cipher is not Base64 is kept but marked legacy, with its cipher and nonce
// emptied, and it produces one stderr line. The 16-byte nonce is also marked legacy, but silently.
// An empty shortcut stays an empty string rather than becoming nullopt.
TEST_F(RefreshSnippets, MalformedBase64MarksOneRecordLegacyWithADiagnostic) {
    service_.add_snippet(TOKEN, {"good", "text", {}, {}});
    service_.add_raw_item(TOKEN, R"({"id":-5,"title":"bad cipher","contentCipher":"not base64!",)"
                                 R"("contentIv":"AAAAAAAAAAAAAAAA","tags":[]})");
    // Well-formed Base64 of a 16-byte nonce: no diagnostic, but it cannot decrypt.
    service_.add_raw_item(TOKEN, R"({"id":7,"title":"long iv","contentCipher":"AAAAAAAAAAAAAAAAAAAAAA==",)"
                                 R"("contentIv":"AAAAAAAAAAAAAAAAAAAAAA==","tags":[],"shortcut":""})");
    service_.add_snippet(TOKEN, {"also good", "more", {}, {}});

    testing::internal::CaptureStderr();
    const auto result = refresh();
    const std::string diagnostics = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(diagnostics, "api: malformed base64 for snippet -5 \xE2\x80\x94 marking legacy\n");

    const auto list = cached();
    ASSERT_EQ(list.size(), 4u);
    EXPECT_FALSE(list[0].is_legacy);
    EXPECT_EQ(list[1].id, -5);
    EXPECT_TRUE(list[1].is_legacy);
    EXPECT_TRUE(list[1].cipher.empty());
    EXPECT_TRUE(list[1].iv.empty());
    EXPECT_TRUE(list[2].is_legacy);
    EXPECT_EQ(list[2].iv.size(), 16u);
    EXPECT_EQ(list[2].shortcut, std::optional<std::string>(""));
    EXPECT_FALSE(list[3].is_legacy);
}

// A wrong key does not fail the refresh: the list is installed and every record is marked legacy.
TEST_F(RefreshSnippets, AKeyThatOpensNothingStillInstallsTheList) {
    add_snippets(3);
    state_->vault_key.replace(derive_vault_key("wrong password", SALT).value());
    ASSERT_TRUE(refresh().has_value());
    const auto list = cached();
    ASSERT_EQ(list.size(), 3u);
    for (const auto& record : list) EXPECT_TRUE(record.is_legacy);
}

// Control characters in the token make the request impossible to build, so nothing reaches the
// service.
TEST_F(RefreshSnippets, TokenThatCannotStandInAHeaderIsRefusedBeforeSending) {
    state_->device_token.replace(std::string("abc\x01" "def"));
    EXPECT_EQ(refresh().error(), "builder error");
    state_->device_token.replace(std::string("abc\ndef"));
    EXPECT_EQ(refresh().error(), "builder error");
    EXPECT_TRUE(service_.requests().empty());
}

// Ten redirects make 11 requests, each carrying the token. An eleventh redirect fails after the
// same 11 requests, and the error names the last URL reached, /redirect/10.
TEST_F(RefreshSnippets, FollowsUpToTenRedirects) {
    add_snippets(2);
    service_.set_redirect_chain(10);
    const auto followed = refresh();
    ASSERT_TRUE(followed.has_value()) << followed.error();
    EXPECT_EQ(cached().size(), 2u);
    EXPECT_EQ(service_.requests().size(), 11u);
    for (const auto& request : service_.requests()) {
        EXPECT_EQ(request.header("authorization"), std::string("Bearer ") + TOKEN) << request.target;
    }

    service_.clear_requests();
    state_->snippets.replace({sentinel_record()});
    service_.set_redirect_chain(11);
    const auto result = refresh();
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), "error following redirect for url (" + service_.base_url() +
                                  "/redirect/10?limit=200)");
    EXPECT_EQ(service_.requests().size(), 11u);
    EXPECT_TRUE(list_untouched());
}

// A redirect loop ends in a redirect error and leaves the list untouched.
TEST_F(RefreshSnippets, RedirectLoopFails) {
    service_.set_redirect_loop(true);
    const auto result = refresh();
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(result.error().starts_with("error following redirect for url (" + service_.base_url()))
        << result.error();
    EXPECT_TRUE(list_untouched());
}

TEST_F(RefreshSnippets, AuthorizationIsNotCarriedToAnotherHost) {
    add_snippets(1);
    service_.set_redirect_chain(1);
    service_.set_redirect_location("https://127.0.0.1:" + std::to_string(service_.port()) +
                                   "/Quorvane/redirect/1?limit=200");
    // The other host is the same service, so without the token it answers 401.
    EXPECT_EQ(refresh().error(), "token_expired");
    const auto requests = service_.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].header("authorization"), std::string("Bearer ") + TOKEN);
    EXPECT_EQ(requests[1].headers.count("authorization"), 0u);
}

// With a 1 s time-out, a head delayed by 3 s fails as a sending error, and a body delayed by 3 s
// fails as a decoding error. Both end well before the delays run out.
TEST_F(RefreshSnippets, TotalTimeOut) {
    add_snippets(1);
    state_->http_client = HttpClient::create({.timeout = 1s, .extra_ca_pem = service_.ca_pem()}).value();

    service_.set_page_fault(1, {.head_delay = 3s});
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(refresh().error(), "error sending request for url (" + first_page_url() + ")");
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2900ms);

    service_.clear_faults();
    service_.set_page_fault(1, {.body_delay = 3s});
    started = std::chrono::steady_clock::now();
    EXPECT_EQ(refresh().error(), "error decoding response body");
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2900ms);
    EXPECT_TRUE(list_untouched());
}

// The second service is destroyed at the end of the block, so its port no longer accepts
// connections when the refresh tries it.
TEST_F(RefreshSnippets, ConnectionAndCertificateFailures) {
    // A client that trusts only the built-in roots refuses the test certificate.
    state_->http_client = HttpClient::create({.timeout = 5s, .extra_ca_pem = {}}).value();
    EXPECT_EQ(refresh().error(), "error sending request for url (" + first_page_url() + ")");

    state_->http_client = HttpClient::create({.timeout = 5s, .extra_ca_pem = service_.ca_pem()}).value();
    int closed_port = 0;
    {
        StandInService gone;
        closed_port = gone.port();
    }
    const std::string base = "https://localhost:" + std::to_string(closed_port) + "/Quorvane";
    EXPECT_EQ(refresh_snippets(*state_, base).error(),
              "error sending request for url (" + base + "/api/snippets?limit=200)");
    EXPECT_TRUE(list_untouched());
}

// A cursor that repeats is caught on the second request. A cursor that changes on every page is
// stopped by the 5000-page cap, after exactly 5000 requests.
TEST_F(RefreshSnippets, ServiceThatNeverEndsItsPagesIsStopped) {
    add_snippets(1);
    service_.set_endless_cursor(true);
    EXPECT_EQ(refresh().error(), "snippet list cursor repeated");
    EXPECT_EQ(service_.requests().size(), 2u);
    EXPECT_TRUE(list_untouched());

    service_.clear_requests();
    service_.set_endless_cursor(false);
    EXPECT_EQ(refresh().error(), "snippet list longer than 5000 pages");
    EXPECT_EQ(service_.requests().size(), 5000u);
    EXPECT_TRUE(list_untouched());
}

// Every non-HTTPS redirect target, including an upper-case scheme, fails after the first request.
// The plain listener never sees a connection, so the token is never sent in clear.
TEST_F(RefreshSnippets, RedirectsToAnotherSchemeFailAndNothingIsSentInClear) {
    add_snippets(1);
    test::PlainListener plain;
    ASSERT_NE(plain.port(), 0);
    const std::string path = "/Quorvane/api/snippets?limit=200";
    const std::string locations[] = {
        // The same host and port the token is carried to, and a plain listener.
        "http://localhost:" + std::to_string(service_.port()) + path,
        "http://localhost:" + std::to_string(plain.port()) + path,
        "http://127.0.0.1:" + std::to_string(plain.port()) + path,
        "HTTP://localhost:" + std::to_string(plain.port()) + path,
        "ftp://localhost:" + std::to_string(plain.port()) + "/x",
        "file:///etc/passwd",
    };
    for (const auto& location : locations) {
        SCOPED_TRACE(location);
        service_.clear_requests();
        service_.clear_faults();
        service_.set_redirect_location(location);
        EXPECT_EQ(refresh().error(), "error following redirect for url (" + first_page_url() + ")");
        EXPECT_EQ(service_.requests().size(), 1u);
        EXPECT_TRUE(list_untouched());
    }
    EXPECT_EQ(plain.connections(), 0);
    EXPECT_EQ(plain.received(), "");
}

// An http base URL is refused before any connection is made to the listener.
TEST_F(RefreshSnippets, OnlyHttpsIsRequested) {
    test::PlainListener plain;
    ASSERT_NE(plain.port(), 0);
    const std::string base = "http://localhost:" + std::to_string(plain.port()) + "/Quorvane";
    EXPECT_EQ(refresh_snippets(*state_, base).error(),
              "error sending request for url (" + base + "/api/snippets?limit=200)");
    EXPECT_EQ(plain.connections(), 0);
    EXPECT_TRUE(list_untouched());
}

// The peak resident size of this process, in KiB (0 when unknown).
long peak_resident_kib() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
    }
    return 0;
}

// A 1 GiB body must fail without being held in memory. The direct get accepts any status and shows
// the client's own body error. Two reads are made, the refresh and the direct get, so the bytes
// streamed stay under twice the limit plus 64 MiB of socket buffering, and peak memory grows by
// less than 512 MiB.
TEST_F(RefreshSnippets, ABodyPastTheLimitIsNotReadWhole) {
    constexpr std::uint64_t GIB = 1024ULL * 1024 * 1024;
    service_.set_page_fault(1, {.streamed_body_bytes = GIB});
    const long peak_before = peak_resident_kib();

    EXPECT_EQ(refresh().error(), "error decoding response body");
    EXPECT_TRUE(list_untouched());
    // The client's own text says why.
    const auto response = state_->http_client->get(first_page_url(), {{"Authorization", std::string("Bearer ") + TOKEN}},
                                                   [](int) { return true; });
    ASSERT_TRUE(response.has_value()) << response.error();
    EXPECT_EQ(response->status, 200);
    ASSERT_FALSE(response->body.has_value());
    EXPECT_EQ(response->body.error(), "response body larger than 32 MiB");

    // Reading stopped near the limit: two bodies of 32 MiB and what the
    // sockets' buffers held, far from the gibibyte each would have been.
    EXPECT_LT(service_.streamed_bytes(), 2 * MAX_RESPONSE_BODY + 64ULL * 1024 * 1024);
    EXPECT_LT(peak_resident_kib() - peak_before, 512L * 1024);

    // A page just under the limit is still read.
    service_.set_page_fault(1, {.streamed_body_bytes = MAX_RESPONSE_BODY});
    // A body exactly MAX_RESPONSE_BODY long is read whole and gives an empty list.
    ASSERT_TRUE(refresh().has_value());
    EXPECT_TRUE(cached().empty());
}

// Each case gets a fresh service holding one valid snippet and one record with a single text past
// its limit. One such record makes the whole page fail to decode. The cipher case uses three
// quarters of the Base64 limit plus one byte, so its encoding runs past the limit.
TEST_F(RefreshSnippets, RecordsWithOversizedTextsAreRefused) {
    const std::string item_rest = R"("contentCipher":"AAAA","contentIv":"AAAAAAAAAAAAAAAA","tags":[])";
    const struct {
        const char* name;
        standin::SnippetSpec spec;
        std::string raw;  // when set, this item as written, in place of the snippet above
    } cases[] = {
        {"title", {std::string(MAX_TITLE_BYTES + 1, 't'), "c", {}, {}}, {}},
        {"tag", {"t", "c", {"ok", std::string(MAX_TAG_BYTES + 1, 'g')}, {}}, {}},
        {"tag count", {"t", "c", std::vector<std::string>(MAX_TAGS + 1, "g"), {}}, {}},
        {"shortcut", {"t", "c", {}, std::string(MAX_SHORTCUT_BYTES + 1, 's')}, {}},
        // Base64 grows the sealed content by a third.
        {"cipher", {"t", std::string(MAX_CIPHER_BASE64_BYTES * 3 / 4 + 1, 'c'), {}, {}}, {}},
        {"iv", {}, R"({"id":3,"title":"t","contentCipher":"AAAA","contentIv":")" +
                       std::string(MAX_IV_BASE64_BYTES + 4, 'A') + R"(","tags":[]})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StandInService service;
        service.add_account(TOKEN, SALT, PASSWORD);
        service.add_snippet(TOKEN, {"fine", "fine", {}, {}});
        if (c.raw.empty()) {
            ASSERT_GT(service.add_snippet(TOKEN, c.spec), 0);
        } else {
            service.add_raw_item(TOKEN, c.raw);
        }
        // The client is rebuilt so that it trusts this case's own service's CA.
        state_->http_client = HttpClient::create({.timeout = 5s, .extra_ca_pem = service.ca_pem()}).value();
        EXPECT_EQ(refresh_snippets(*state_, service.base_url()).error(), "error decoding response body");
        EXPECT_TRUE(list_untouched());
    }

    // Texts at their limits are a snippet like any other.
    state_->http_client = HttpClient::create({.timeout = 5s, .extra_ca_pem = service_.ca_pem()}).value();
    // Every text at exactly its limit, with a 64 KiB content, is accepted and decrypts normally.
    service_.add_snippet(TOKEN, {std::string(MAX_TITLE_BYTES, 't'), std::string(64 * 1024, 'c'),
                                 std::vector<std::string>(MAX_TAGS, std::string(MAX_TAG_BYTES, 'g')),
                                 std::string(MAX_SHORTCUT_BYTES, 's')});
    ASSERT_TRUE(refresh().has_value());
    ASSERT_EQ(cached().size(), 1u);
    EXPECT_EQ(cached()[0].title.size(), MAX_TITLE_BYTES);
    EXPECT_FALSE(cached()[0].is_legacy);
}

// The per-request time-out is 5 s, but the whole fetch has a 1 s deadline across all pages. Each
// case must end with the deadline error in under 3.5 s, after fewer than 100 requests.
TEST_F(RefreshSnippets, AWholeFetchHasADeadline) {
    add_snippets(1);
    state_->http_client =
        HttpClient::create({.timeout = 5s, .fetch_deadline = 1s, .extra_ca_pem = service_.ca_pem()}).value();
    const struct {
        const char* name;
        std::function<void()> arrange;
    } cases[] = {
        {"a page that drips its body", [this] { service_.set_page_fault(1, {.body_delay = 4s}); }},
        {"a page whose head is late",
         [this] {
             service_.set_endless_cursor(false);
             service_.set_page_fault(2, {.head_delay = 4s});
         }},
        // Every page points to another and each takes a while: no single
        // request comes near its own time-out.
        {"a cursor chain without end",
         [this] {
             service_.set_endless_cursor(false);
             for (int page = 1; page <= 100; ++page) service_.set_page_fault(page, {.head_delay = 50ms});
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        service_.clear_faults();
        service_.clear_requests();
        c.arrange();
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(refresh().error(), "snippet list not fetched within 1 s");
        EXPECT_LT(std::chrono::steady_clock::now() - started, 3500ms);
        EXPECT_LT(service_.requests().size(), 100u);
        EXPECT_TRUE(list_untouched());
    }
}

TEST_F(RefreshSnippets, AbortedTransfersEndSoonAndLaterOnesFailAtOnce) {
    add_snippets(1);
    service_.set_page_fault(1, {.head_delay = 20s});
    // The loop waits until the service has seen the request, so the abort hits a transfer that is
    // in flight.
    auto pending = std::async(std::launch::async, [this] { return refresh(); });
    while (service_.requests().empty()) std::this_thread::sleep_for(10ms);

    const auto aborted_at = std::chrono::steady_clock::now();
    state_->http_client->abort_transfers();
    ASSERT_EQ(pending.wait_for(3s), std::future_status::ready);
    EXPECT_LT(std::chrono::steady_clock::now() - aborted_at, 3s);
    EXPECT_EQ(pending.get().error(), "error sending request for url (" + first_page_url() + ")");

    service_.clear_faults();
    // After abort_transfers, the client fails new requests at once: none reaches the service,
    // which still shows only the aborted request.
    EXPECT_EQ(refresh().error(), "error sending request for url (" + first_page_url() + ")");
    EXPECT_EQ(service_.requests().size(), 1u);
    EXPECT_TRUE(list_untouched());
}

}  // namespace
}  // namespace quorvane
