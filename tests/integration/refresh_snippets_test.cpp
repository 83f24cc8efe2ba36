// The snippet list refresh through the real HTTPS client and TLS against the
// stand-in service on loopback.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "cache.h"
#include "stand_in_service.h"
#include "state.h"
#include "vault.h"

namespace quorvane {
namespace {

using namespace std::chrono_literals;
using standin::PageFault;
using standin::StandInService;

constexpr const char* TOKEN = "device-token-1";
constexpr const char* SALT = "c2FsdHNhbHRzYWx0c2FsdA==";
constexpr const char* PASSWORD = "correct horse battery";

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

class RefreshSnippets : public ::testing::Test {
protected:
    void SetUp() override {
        service_.add_account(TOKEN, SALT, PASSWORD);
        state_ = new_app_state({.timeout = 5s, .extra_ca_pem = service_.ca_pem()});
        state_->device_token.replace(std::string(TOKEN));
        state_->vault_key.replace(account_key());
        state_->snippets.replace({sentinel_record()});
    }

    void add_snippets(int count) {
        for (int i = 0; i < count; ++i) {
            service_.add_snippet(TOKEN, {"title " + std::to_string(i), "content " + std::to_string(i), {"t"}, {}});
        }
    }

    Result<void> refresh() { return refresh_snippets(*state_, service_.base_url()); }
    std::vector<CachedSnippet> cached() { return state_->snippets.copy(); }
    bool list_untouched() {
        auto list = cached();
        return list.size() == 1 && list[0] == sentinel_record();
    }
    std::string first_page_url() const { return service_.base_url() + "/api/snippets?limit=200"; }

    StandInService service_;
    std::unique_ptr<AppState> state_;
};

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
    EXPECT_EQ(requests[0].target, "/Quorvane/api/snippets?limit=200");
    EXPECT_TRUE(requests[1].query.starts_with("limit=200&cursor="));
    const auto& headers = requests[0];
    EXPECT_EQ(headers.header("authorization"), std::string("Bearer ") + TOKEN);
    EXPECT_EQ(headers.header("accept"), "*/*");
    EXPECT_EQ(headers.headers.count("user-agent"), 0u);
    EXPECT_EQ(headers.headers.count("accept-encoding"), 0u);
    EXPECT_EQ(headers.method, "GET");
}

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

TEST_F(RefreshSnippets, EmptyFirstPageEmptiesTheList) {
    ASSERT_TRUE(refresh().has_value());
    EXPECT_TRUE(cached().empty());
}

TEST_F(RefreshSnippets, NeedsTokenAndKeyAndSendsNothingWithoutThem) {
    state_->vault_key.replace(std::nullopt);
    EXPECT_EQ(refresh().error(), "not_authenticated");
    state_->vault_key.replace(account_key());
    state_->device_token.replace(std::nullopt);
    EXPECT_EQ(refresh().error(), "not_authenticated");
    EXPECT_TRUE(service_.requests().empty());
    EXPECT_TRUE(list_untouched());
}

TEST_F(RefreshSnippets, ExpiredTokenOnALaterPageLeavesTheListAsItWas) {
    add_snippets(450);
    PageFault fault;
    fault.status = 401;
    service_.set_page_fault(3, fault);
    EXPECT_EQ(refresh().error(), "token_expired");
    EXPECT_EQ(service_.requests().size(), 3u);
    EXPECT_TRUE(list_untouched());
}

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

TEST_F(RefreshSnippets, AKeyThatOpensNothingStillInstallsTheList) {
    add_snippets(3);
    state_->vault_key.replace(derive_vault_key("wrong password", SALT).value());
    ASSERT_TRUE(refresh().has_value());
    const auto list = cached();
    ASSERT_EQ(list.size(), 3u);
    for (const auto& record : list) EXPECT_TRUE(record.is_legacy);
}

TEST_F(RefreshSnippets, TokenThatCannotStandInAHeaderIsRefusedBeforeSending) {
    state_->device_token.replace(std::string("abc\x01" "def"));
    EXPECT_EQ(refresh().error(), "builder error");
    state_->device_token.replace(std::string("abc\ndef"));
    EXPECT_EQ(refresh().error(), "builder error");
    EXPECT_TRUE(service_.requests().empty());
}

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

}  // namespace
}  // namespace quorvane
