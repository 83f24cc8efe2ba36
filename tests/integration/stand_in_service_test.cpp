// The stand-in service checked with a plain HTTPS client and OpenSSL, so the
// program's own tests can lean on it.
#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <set>
#include <thread>

#include "auth_callback.h"
#include "login_callback.h"
#include "stand_in_service.h"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using quorvane::standin::form_encode;
using quorvane::standin::LoginAccount;
using quorvane::standin::PageFault;
using quorvane::standin::SnippetSpec;
using quorvane::standin::StandInService;

// Both the token and the password hold a non-ASCII character, and the password also holds a space,
// so UTF-8 bytes pass through the Authorization header and into PBKDF2.
const std::string kToken = "token-\u00e4-1";
const std::string kSalt = "c2FsdC1mb3ItdGhlLXRlc3Q=";  // "salt-for-the-test"
const std::string kPassword = "p\u00e4ss word";
const std::string kList = "/Quorvane/api/snippets";

// EVP_Decode* rather than EVP_DecodeBlock, so this is not the service's own path.
std::vector<unsigned char> base64_decode(const std::string& s) {
    // A Base64 text decodes to at most its own length, so out is large enough before being cut
    // down to n + m. On malformed input an empty vector is returned, and callers then see a wrong
    // size, not garbage.
    std::vector<unsigned char> out(s.size());
    EVP_ENCODE_CTX* ctx = EVP_ENCODE_CTX_new();
    EVP_DecodeInit(ctx);
    int n = 0;
    int m = 0;
    const bool ok = EVP_DecodeUpdate(ctx, out.data(), &n, reinterpret_cast<const unsigned char*>(s.data()),
                                     static_cast<int>(s.size())) >= 0 &&
                    EVP_DecodeFinal(ctx, out.data() + n, &m) == 1;
    EVP_ENCODE_CTX_free(ctx);
    if (!ok) return {};
    out.resize(static_cast<std::size_t>(n + m));
    return out;
}

// derive_key runs PBKDF2-HMAC-SHA256 over 200000 iterations into a 32-byte AES-256 key. The
// decrypt checks further down succeed only if all of these parameters match those used to encrypt.
// EXPECT_EQ records a failure but still returns the key.
std::vector<unsigned char> derive_key(const std::string& password, const std::string& salt_b64) {
    const auto salt = base64_decode(salt_b64);
    std::vector<unsigned char> key(32);
    EXPECT_EQ(PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                                static_cast<int>(salt.size()), 200000, EVP_sha256(), 32, key.data()),
              1);
    return key;
}

// nullopt when the tag does not verify.
std::optional<std::string> decrypt(const std::vector<unsigned char>& key, const json& item) {
    // contentCipher is the ciphertext followed by a 16-byte GCM tag, and the IV must be 12 bytes.
    // For example, 40 decoded bytes give 24 bytes of text with the tag at offset 24. GCM produces
    // output of the same length as its input, so out is sized to text_size.
    const auto iv = base64_decode(item["contentIv"]);
    auto data = base64_decode(item["contentCipher"]);
    if (iv.size() != 12 || data.size() < 16) return std::nullopt;
    const std::size_t text_size = data.size() - 16;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    std::string out(text_size, '\0');
    int n = 0;
    int m = 0;
    // The IV length has to be set before the key and IV are loaded, and the tag before
    // DecryptFinal_ex, which is the step that fails when the tag does not verify.
    const bool ok = EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
                    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, 12, nullptr) == 1 &&
                    EVP_DecryptInit_ex(ctx, nullptr, nullptr, key.data(), iv.data()) == 1 &&
                    EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &n, data.data(),
                                      static_cast<int>(text_size)) == 1 &&
                    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, 16, data.data() + text_size) == 1 &&
                    EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + n, &m) == 1;
    EVP_CIPHER_CTX_free(ctx);
    if (!ok) return std::nullopt;
    return out;
}

// The client trusts only the service's own CA and checks the certificate against host. The default
// "localhost" therefore has to be a name the server certificate holds. The 10 s read timeout turns
// a stalled answer into a failed test, not a hang.
std::unique_ptr<httplib::SSLClient> make_client(const StandInService& service, const std::string& host = "localhost") {
    auto client = std::make_unique<httplib::SSLClient>(host, service.port());
    const std::string pem = service.ca_pem();
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    X509* ca = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
    X509_STORE* store = X509_STORE_new();
    X509_STORE_add_cert(store, ca);
    X509_free(ca);
    BIO_free(bio);
    client->set_ca_cert_store(store);  // the client owns it now
    client->enable_server_certificate_verification(true);
    client->set_url_encode(false);  // targets here are encoded already
    client->set_read_timeout(10s);
    return client;
}

// httplib 0.11 percent-decodes header values as it reads them, which would hide
// the very encoding some tests check: this reads one answer's head as sent.
std::string raw_head(const StandInService& service, const std::string& target) {
    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> ctx(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
    const std::string pem = service.ca_pem();
    BIO* pem_bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    X509* ca = PEM_read_bio_X509(pem_bio, nullptr, nullptr, nullptr);
    X509_STORE_add_cert(SSL_CTX_get_cert_store(ctx.get()), ca);
    X509_free(ca);
    BIO_free(pem_bio);
    SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_PEER, nullptr);

    std::unique_ptr<BIO, decltype(&BIO_free_all)> bio(BIO_new_ssl_connect(ctx.get()), BIO_free_all);
    BIO_set_conn_hostname(bio.get(), ("127.0.0.1:" + std::to_string(service.port())).c_str());
    SSL* ssl = nullptr;
    BIO_get_ssl(bio.get(), &ssl);
    SSL_set1_host(ssl, "localhost");
    SSL_set_tlsext_host_name(ssl, "localhost");
    if (BIO_do_connect(bio.get()) != 1) return {};
    // "Connection: close" lets the read loop end when the server closes. The loop also stops as
    // soon as the blank line ending the head has arrived. An empty string is returned if the
    // connect fails.
    const std::string request = "GET " + target + " HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n";
    BIO_write(bio.get(), request.data(), static_cast<int>(request.size()));
    std::string answer;
    char buffer[4096];
    for (int n; answer.find("\r\n\r\n") == std::string::npos && (n = BIO_read(bio.get(), buffer, sizeof buffer)) > 0;)
        answer.append(buffer, static_cast<std::size_t>(n));
    return answer.substr(0, answer.find("\r\n\r\n"));
}

// The value of a header in a raw head, "" when absent.
std::string raw_header(const std::string& head, const std::string& name) {
    // Searching with a leading CRLF skips the status line and matches only a header name at the
    // start of a line, exactly and case-sensitively. If the header is the last line, find returns
    // npos and substr takes the rest of the head.
    const std::string line_start = "\r\n" + name + ": ";
    const auto at = head.find(line_start);
    if (at == std::string::npos) return {};
    const auto begin = at + line_start.size();
    return head.substr(begin, head.find("\r\n", begin) - begin);
}

httplib::Headers auth(const std::string& token) {
    // An empty token sends no Authorization header at all, which is how the unauthenticated cases
    // are made.
    if (token.empty()) return {};
    return {{"Authorization", "Bearer " + token}};
}

// The snippet is fully determined by i, so tests can rebuild what they expect: tags cycle through
// tag0 to tag2, even i get a shortcut, odd i get none, and the content carries non-ASCII text.
SnippetSpec numbered_snippet(int i) {
    return {"title " + std::to_string(i), "content #" + std::to_string(i) + " \u2014 gr\u00fc\u00dfe",
            {"tag" + std::to_string(i % 3)},
            i % 2 == 0 ? std::optional<std::string>("sc" + std::to_string(i)) : std::nullopt};
}

// service is declared before client and so is built first, which client's initializer needs
// because make_client reads service.port() and service.ca_pem().
class StandInServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(service.error(), "");
        service.add_account(kToken, kSalt, kPassword);
    }
    void add_snippets(int n) {
        // add_snippet's return value is asserted to be 1..n in call order, which the id checks in
        // the tests rely on.
        for (int i = 1; i <= n; ++i) ASSERT_EQ(service.add_snippet(kToken, numbered_snippet(i)), i);
    }
    httplib::Result get(const std::string& target, const std::string& token = kToken) {
        return client->Get(target, auth(token));
    }

    StandInService service;
    std::unique_ptr<httplib::SSLClient> client = make_client(service);
};

TEST_F(StandInServiceTest, PagesSnippetsWithEscapedCursorsAndDecryptableContent) {
    // With 450 snippets and limit 200 the pages hold 200, 200 and 50 items. The loop stops at the
    // first null nextCursor, and its cap of five pages keeps a cursor that never ends from looping
    // forever.
    add_snippets(450);
    std::vector<json> pages;
    std::vector<std::string> targets{kList + "?limit=200"};
    while (pages.size() < 5) {
        const auto res = get(targets.back());
        ASSERT_TRUE(res) << httplib::to_string(res.error());
        ASSERT_EQ(res->status, 200) << res->body;
        EXPECT_EQ(res->get_header_value("Content-Type"), "application/json");
        pages.push_back(json::parse(res->body));
        if (pages.back()["nextCursor"].is_null()) break;
        targets.push_back(kList + "?limit=200&cursor=" + form_encode(pages.back()["nextCursor"].get<std::string>()));
    }
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0]["items"].size(), 200u);
    EXPECT_EQ(pages[1]["items"].size(), 200u);
    EXPECT_EQ(pages[2]["items"].size(), 50u);

    const std::string cursor = pages[0]["nextCursor"];
    // The cursor must contain a space, '/', '+', '&', '=' and a byte of 0x80 or above, so these
    // pages are reached only if form_encode escapes all of them.
    for (const char c : std::string(" /+&=")) EXPECT_NE(cursor.find(c), std::string::npos) << "'" << c << "'";
    EXPECT_TRUE(std::any_of(cursor.begin(), cursor.end(), [](unsigned char c) { return c >= 0x80; }));

    std::vector<json> items;
    for (const json& page : pages)
        for (const json& item : page["items"]) items.push_back(item);
    std::set<std::string> nonces;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const int n = static_cast<int>(i) + 1;
        ASSERT_EQ(items[i]["id"], n);
        const SnippetSpec spec = numbered_snippet(n);
        EXPECT_EQ(items[i]["title"], spec.title);
        EXPECT_EQ(items[i]["tags"], json(spec.tags));
        EXPECT_EQ(items[i]["shortcut"], spec.shortcut ? json(*spec.shortcut) : json(nullptr));
        EXPECT_EQ(base64_decode(items[i]["contentIv"]).size(), 12u);
        nonces.insert(items[i]["contentIv"]);
    }
    EXPECT_EQ(nonces.size(), items.size()) << "a nonce was used twice";
    const auto key = derive_key(kPassword, kSalt);
    // Indexes 0, 199, 200 and 449 are the first and last items around each page boundary, that is,
    // snippets 1, 200, 201 and 450.
    for (const std::size_t i : {0u, 199u, 200u, 449u}) EXPECT_EQ(decrypt(key, items[i]), numbered_snippet(i + 1).content);

    // What arrived is what was sent: raw query, raw target, lower-cased names.
    const auto recorded = service.requests();
    ASSERT_EQ(recorded.size(), 3u);
    for (std::size_t i = 0; i < recorded.size(); ++i) {
        EXPECT_EQ(recorded[i].method, "GET");
        EXPECT_EQ(recorded[i].path, kList);
        EXPECT_EQ(recorded[i].target, targets[i]);
        // The query is checked against the target minus the path and its '?', the extra 1, so it
        // must arrive without any decoding.
        EXPECT_EQ(recorded[i].query, targets[i].substr(kList.size() + 1));
        EXPECT_EQ(recorded[i].header("authorization"), "Bearer " + kToken);
        EXPECT_EQ(recorded[i].header("host"), "localhost:" + std::to_string(service.port()));
    }
}

TEST_F(StandInServiceTest, HonoursLimitBelowPageSize) {
    add_snippets(10);
    const auto res = get(kList + "?limit=7");
    ASSERT_TRUE(res);
    const json page = json::parse(res->body);
    EXPECT_EQ(page["items"].size(), 7u);
    // The follow-up asks for limit 200 yet must start at id 8 with the remaining 3 items, so the
    // position is carried by the cursor and not by the limit.
    const auto rest = get(kList + "?limit=200&cursor=" + form_encode(page["nextCursor"].get<std::string>()));
    ASSERT_TRUE(rest);
    EXPECT_EQ(json::parse(rest->body)["items"].size(), 3u);
    EXPECT_EQ(json::parse(rest->body)["items"][0]["id"], 8);
}

// Requests with a wrong or missing token get 401 with an empty body. A missing, non-numeric or
// zero limit, or an unknown cursor, gets 400.
TEST_F(StandInServiceTest, RejectsBadRequests) {
    add_snippets(1);
    const struct {
        std::string target;
        std::string token;
        int status;
    } cases[] = {
        {kList + "?limit=200", "wrong-token", 401},
        {kList + "?limit=200", "", 401},
        {kList, kToken, 400},
        {kList + "?limit=abc", kToken, 400},
        {kList + "?limit=0", kToken, 400},
        {kList + "?limit=200&cursor=nowhere", kToken, 400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target + " token=" + c.token);
        const auto res = get(c.target, c.token);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, c.status);
        if (c.status == 401) {
            EXPECT_EQ(res->body, "");
        }
    }
}

TEST_F(StandInServiceTest, SplicesRawItemsInOrder) {
    // The raw item is not decodable and reuses no numbered id. The find below proves it is spliced
    // byte for byte between the two normal items, and the ids on either side show it takes no id.
    const std::string raw = R"({"id":77,"title":"raw","contentCipher":"!!not base64","contentIv":"","tags":[]})";
    service.add_snippet(kToken, numbered_snippet(1));
    service.add_raw_item(kToken, raw);
    service.add_snippet(kToken, numbered_snippet(2));
    const auto res = get(kList + "?limit=200");
    ASSERT_TRUE(res);
    EXPECT_NE(res->body.find("}," + raw + ",{"), std::string::npos) << res->body;
    const json items = json::parse(res->body)["items"];
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0]["id"], 1);
    EXPECT_EQ(items[2]["id"], 2);
}

TEST_F(StandInServiceTest, StatusFaultHitsOnlyItsPageUntilCleared) {
    add_snippets(3);
    // Page numbers count from 1. Here the first page is served normally, while the page reached
    // through its cursor answers 503 with an empty body on every attempt until clear_faults.
    service.set_page_fault(2, PageFault{.status = 503});
    const auto first = get(kList + "?limit=1");
    ASSERT_TRUE(first);
    ASSERT_EQ(first->status, 200);
    const std::string second_target = kList + "?limit=1&cursor=" + form_encode(json::parse(first->body)["nextCursor"].get<std::string>());
    for (int attempt = 0; attempt < 2; ++attempt) {
        const auto second = get(second_target);
        ASSERT_TRUE(second);
        EXPECT_EQ(second->status, 503);
        EXPECT_EQ(second->body, "");
    }
    service.clear_faults();
    const auto second = get(second_target);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->status, 200);
    EXPECT_EQ(json::parse(second->body)["items"][0]["id"], 2);
}

TEST_F(StandInServiceTest, TruncatedBodyDeclaresFullLengthAndSendsHalf) {
    add_snippets(5);
    const auto whole = get(kList + "?limit=200");
    ASSERT_TRUE(whole);
    // The fault makes the head declare the full body's length but send only the first half. For a
    // 1001-byte body, received must equal the first 500 bytes. httplib then has to report failure,
    // since fewer bytes arrive than declared.
    service.set_page_fault(1, PageFault{.truncate_body = true});

    std::string declared;
    std::string received;
    const auto res = client->Get(
        kList + "?limit=200", auth(kToken),
        [&](const httplib::Response& r) {
            declared = r.get_header_value("Content-Length");
            return true;
        },
        [&](const char* data, std::size_t n) {
            received.append(data, n);
            return true;
        });
    EXPECT_FALSE(res) << "a cut body must not read as complete";
    EXPECT_EQ(declared, std::to_string(whole->body.size()));
    EXPECT_EQ(received, whole->body.substr(0, whole->body.size() / 2));
}

TEST_F(StandInServiceTest, OverriddenAndEndlessCursorsKeepPageNumbers) {
    add_snippets(3);
    const std::string custom = "mine +/&=\u00fc";
    // Page 1's cursor is replaced by a custom string. Following that string must still count as
    // page 2, which the X-Page header from page 2's fault shows, and must serve item 3.
    service.set_page_fault(1, PageFault{.next_cursor_override = custom});
    service.set_page_fault(2, PageFault{.extra_headers = {{"X-Page", "two"}}});
    const auto first = get(kList + "?limit=2");
    ASSERT_TRUE(first);
    EXPECT_EQ(json::parse(first->body)["nextCursor"], custom);
    const auto second = get(kList + "?limit=2&cursor=" + form_encode(custom));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->get_header_value("X-Page"), "two") << "the overridden cursor leads to page 2";
    EXPECT_EQ(json::parse(second->body)["items"][0]["id"], 3);

    service.clear_faults();
    // With an endless cursor, 3 snippets at limit 2 give pages of 2, 1, 0 and 0 items. Every page
    // returns the same non-null cursor.
    service.set_endless_cursor(true);
    std::string target = kList + "?limit=2";
    std::vector<std::string> cursors;
    std::vector<std::size_t> sizes;
    for (int page = 0; page < 4; ++page) {
        const auto res = get(target);
        ASSERT_TRUE(res);
        ASSERT_EQ(res->status, 200);
        const json body = json::parse(res->body);
        ASSERT_TRUE(body["nextCursor"].is_string());
        cursors.push_back(body["nextCursor"]);
        sizes.push_back(body["items"].size());
        target = kList + "?limit=2&cursor=" + form_encode(cursors.back());
    }
    EXPECT_EQ(sizes, (std::vector<std::size_t>{2, 1, 0, 0}));
    for (const std::string& c : cursors) EXPECT_EQ(c, cursors[0]);
}

// Followed collects the Location of every 302 in the order seen, plus the last answer's status and
// body.
struct Followed {
    std::vector<std::string> locations;
    int status = 0;  // of the last answer; 0 when it failed
    std::string body;
};

// Follows redirects by hand so each Location is seen as sent.
Followed follow(httplib::SSLClient& client, std::string target, const std::string& token) {
    // Each hop sends the token again and uses the Location unchanged as the next target. Up to six
    // requests are made, so a loop records six locations, while a chain stops at its first non-302
    // answer.
    Followed out;
    for (int hop = 0; hop < 6; ++hop) {
        const auto res = client.Get(target, auth(token));
        out.status = res ? res->status : 0;
        out.body = res ? res->body : std::string();
        if (out.status != 302) break;
        out.locations.push_back(res->get_header_value("Location"));
        target = out.locations.back();
    }
    return out;
}

TEST_F(StandInServiceTest, RedirectChainEndsInThePage) {
    add_snippets(1);
    // A chain of three yields three 302s, numbered 1 to 3 and each keeping the original query, and
    // then the page itself.
    service.set_redirect_chain(3);
    const Followed chain = follow(*client, kList + "?limit=200", kToken);
    EXPECT_EQ(chain.locations, (std::vector<std::string>{"/Quorvane/redirect/1?limit=200",
                                                         "/Quorvane/redirect/2?limit=200",
                                                         "/Quorvane/redirect/3?limit=200"}));
    ASSERT_EQ(chain.status, 200);
    EXPECT_EQ(json::parse(chain.body)["items"][0]["id"], 1);

    service.clear_faults();
    service.set_redirect_loop(true);
    const Followed loop = follow(*client, kList + "?limit=200", kToken);
    ASSERT_EQ(loop.locations.size(), 6u);
    for (const std::string& l : loop.locations) EXPECT_EQ(l, loop.locations[0]);
}

TEST_F(StandInServiceTest, RedirectLocationCanNameAnotherHost) {
    add_snippets(1);
    const std::string elsewhere = "https://127.0.0.1:" + std::to_string(service.port()) + "/Quorvane/redirect/1?limit=200";
    service.set_redirect_location(elsewhere);
    // The client does not follow redirects itself, so the 302 and its absolute Location are seen
    // as sent.
    const auto res = get(kList + "?limit=200");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 302);
    EXPECT_EQ(res->get_header_value("Location"), elsewhere);

    // The certificate holds the IP too, and that hop serves the page (here without a token).
    auto by_ip = make_client(service, "127.0.0.1");
    // No token is sent on this hop, so the 401 shows that the IP name verified against the
    // certificate and the request reached the service. The recorded headers then show the IP-based
    // Host and an empty authorization.
    const auto there = by_ip->Get("/Quorvane/redirect/1?limit=200");
    ASSERT_TRUE(there) << httplib::to_string(there.error());
    EXPECT_EQ(there->status, 401);
    const auto recorded = service.requests();
    ASSERT_EQ(recorded.size(), 2u);
    EXPECT_EQ(recorded[1].header("host"), "127.0.0.1:" + std::to_string(service.port()));
    EXPECT_EQ(recorded[1].header("authorization"), "");
}

// The browser road: the redirect must reach the program with every value intact.
TEST_F(StandInServiceTest, SignInPageRedirectsToACallbackTheProgramReadsBack) {
    const std::string login = "/Quorvane/login?client=desktop";
    // Before set_login_account the sign-in page answers 404.
    const auto before = get(login, "");
    ASSERT_TRUE(before);
    EXPECT_EQ(before->status, 404) << "no account was chosen yet";

    // "+", "/", "=", "&", "%", a space and UTF-8: what a naive encoder gets wrong.
    const LoginAccount account{"tok en+/&=%\u00e4", "ab+/cd==", "a+b&c@example.com"};
    service.set_login_account(account);
    const std::string head = raw_head(service, login);
    ASSERT_EQ(head.rfind("HTTP/1.1 302 ", 0), 0u) << head;
    const std::string location = raw_header(head, "Location");
    EXPECT_EQ(location.rfind("quorvane://auth?token=", 0), 0u) << location;
    EXPECT_EQ(quorvane::parse_auth_callback(location),
              (quorvane::AuthCallback{account.token, account.salt_b64, account.email}));

    // A sign-in request without client=desktop, whether client is missing or is "web", is refused
    // with 400.
    for (const std::string target : {"/Quorvane/login", "/Quorvane/login?client=web"}) {
        const auto other = get(target, "");
        ASSERT_TRUE(other);
        EXPECT_EQ(other->status, 400) << target;
    }
}

TEST_F(StandInServiceTest, ServesThePlaceholderWebApp) {
    // The placeholder page needs no token and must be served as HTML with the title shown below.
    const auto res = get("/Quorvane/app", "");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->get_header_value("Content-Type").rfind("text/html", 0), 0u);
    EXPECT_NE(res->body.find("<title>Quorvane (stand-in)</title>"), std::string::npos) << res->body;
}

// The destructor must not wait out a delay or an idle connection's keep-alive.
TEST(StandInServiceStop, StopsPromptlyWhileConnectionsWait) {
    // There are three ways a connection can keep the server waiting: a delayed body, a delayed
    // head, and an idle kept-alive connection after a complete answer.
    enum class Wait { body_delay, head_delay, idle_keep_alive };
    const std::pair<Wait, const char*> cases[] = {
        {Wait::body_delay, "body delay"}, {Wait::head_delay, "head delay"}, {Wait::idle_keep_alive, "idle keep-alive"}};
    for (const auto& [wait, name] : cases) {
        SCOPED_TRACE(name);
        auto service = std::make_unique<StandInService>();
        ASSERT_EQ(service->error(), "");
        service->add_account(kToken, kSalt, kPassword);
        service->add_snippet(kToken, numbered_snippet(1));
        if (wait == Wait::body_delay) service->set_page_fault(1, PageFault{.body_delay = 60s});
        if (wait == Wait::head_delay) service->set_page_fault(1, PageFault{.head_delay = 60s});

        auto client = make_client(*service);
        client->set_keep_alive(true);
        client->set_read_timeout(90s);
        std::promise<void> head_seen;
        // The GET runs on its own thread so the main thread can destroy the service while the
        // request is still pending. head_seen is set when the head arrives.
        std::future<bool> finished = std::async(std::launch::async, [&] {
            const auto res = client->Get(
                kList + "?limit=200", auth(kToken),
                [&](const httplib::Response&) {
                    head_seen.set_value();
                    return true;
                },
                [](const char*, std::size_t) { return true; });
            return static_cast<bool>(res) && res->status == 200;
        });
        // With a delayed head no head ever arrives, so instead the code polls for up to 5 s (500 ×
        // 10 ms) until the service has recorded the request.
        if (wait == Wait::head_delay) {
            for (int i = 0; i < 500 && service->requests().empty(); ++i) std::this_thread::sleep_for(10ms);
            ASSERT_EQ(service->requests().size(), 1u);
        } else {
            ASSERT_EQ(head_seen.get_future().wait_for(10s), std::future_status::ready);
        }
        if (wait == Wait::idle_keep_alive) {
            // For the idle case the answer completes first, leaving only the kept-alive connection
            // open.
            ASSERT_TRUE(finished.get());
        }

        const auto start = std::chrono::steady_clock::now();
        // Destroying the service must take under 3 s, although the delays are 60 s and the
        // client's read timeout is 90 s.
        service.reset();
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_LT(took, 3s) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
        if (wait != Wait::idle_keep_alive) {
            // For the delayed cases the pending request must end soon after and must not report a
            // whole 200 answer.
            ASSERT_EQ(finished.wait_for(10s), std::future_status::ready);
            EXPECT_FALSE(finished.get()) << "a delayed page must not arrive whole";
        }
    }
}

TEST(StandInServiceCaDir, MakesTheCaOnceAndReusesIt) {
    // The directory name includes the process id and is removed first, so the first service always
    // has to create the CA itself.
    const auto dir = std::filesystem::path(::testing::TempDir()) /
                     ("stand-in-ca-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::string first_pem;
    {
        StandInService first(StandInService::Options{0, dir, 200});
        ASSERT_EQ(first.error(), "");
        first_pem = first.ca_pem();
    }
    // The CA key kept on disk must be readable and writable by its owner alone.
    EXPECT_EQ(std::filesystem::status(dir / "ca.key").permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    StandInService second(StandInService::Options{0, dir, 200});
    ASSERT_EQ(second.error(), "");
    // The second service must reuse the stored CA rather than make a new one. The request that
    // follows verifies only against that CA, so it succeeds only if the new server certificate
    // chains to it.
    EXPECT_EQ(second.ca_pem(), first_pem);
    // The fresh server certificate chains to the kept CA.
    second.add_account(kToken, kSalt, kPassword);
    const auto res = make_client(second)->Get(kList + "?limit=200", auth(kToken));
    ASSERT_TRUE(res) << httplib::to_string(res.error());
    EXPECT_EQ(res->status, 200);
    std::filesystem::remove_all(dir);
}

}  // namespace
