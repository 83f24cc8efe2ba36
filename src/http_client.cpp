/*
 * Performs HTTPS GET requests with libcurl, following redirects itself and verifying servers only
 * against the compiled-in roots plus any extra PEM from the options. create builds one Impl
 * holding the proxy settings, the parsed root store, a libcurl share for connections, TLS sessions
 * and DNS, one mutex per shared data kind, and an abort flag. get makes a fresh easy handle for
 * each hop. Header, body and progress callbacks fill an Exchange that decides whether the body is
 * read, caps its size and stops the transfer once aborted.
 */
#include "http_client.h"

#include <curl/curl.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <optional>

#include "build_settings.h"
#include "http_redirect.h"

namespace quorvane {
namespace {

// Ten redirects are followed; the eleventh redirect response gives a redirect error.
constexpr int MAX_REDIRECTS = 10;

// Returns the first variable that is set and non-empty, so an empty HTTPS_PROXY falls through to
// https_proxy. None set gives an empty string.
std::string env_first(std::initializer_list<const char*> names) {
    for (const char* name : names) {
        if (const char* value = std::getenv(name); value != nullptr && *value != '\0') return value;
    }
    return {};
}

// Proxy settings are read once, when the client is built.
struct ProxySettings {
    std::string https_proxy, all_proxy, no_proxy;

    static ProxySettings from_environment() {
        return {env_first({"HTTPS_PROXY", "https_proxy"}), env_first({"ALL_PROXY", "all_proxy"}),
                env_first({"NO_PROXY", "no_proxy"})};
    }
    // An https: URL uses HTTPS_PROXY when it is set and ALL_PROXY otherwise; any other URL uses
    // ALL_PROXY. An empty result given to CURLOPT_PROXY makes libcurl use no proxy.
    const std::string& for_url(std::string_view url) const {
        const bool https = url.starts_with("https:");
        return https && !https_proxy.empty() ? https_proxy : all_proxy;
    }
};

using CurlEasy = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using CurlHeaders = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

// What one exchange (one hop of a request) saw of the response.
struct Exchange {
    // Both point at objects owned by get's frame and by Impl, which outlive the transfer.
    const std::function<bool(int)>* wants_body = nullptr;
    const std::atomic<bool>* aborted = nullptr;
    // The status of the latest response head; it stays 0 when the status line cannot be read.
    int status = 0;
    bool head_complete = false;
    // Set only once a final head is complete, and only when that head is neither a followed
    // redirect nor refused by wants_body.
    bool read_body = false;
    bool stopped_after_head = false;  // we ended the transfer on purpose
    // Belongs to the current head only; each status line clears it, so a value from an interim
    // head is not carried over.
    std::optional<std::string> location;
    std::string body;
    bool body_too_large = false;  // we ended the transfer at MAX_RESPONSE_BODY
};

// Leading spaces and tabs go, and so do trailing spaces, tabs, CR and LF, which removes a header
// line's CRLF ending.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) {
        s.remove_suffix(1);
    }
    return s;
}

// An ASCII case-insensitive match for header names, so "Location" equals "location".
bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// libcurl calls this once for each header line, the status line and the blank line that ends each
// head. A return other than size*count aborts the transfer, which is how an unwanted body is
// skipped.
size_t on_header(char* data, size_t size, size_t count, void* user) {
    auto& ex = *static_cast<Exchange*>(user);
    const std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) {
        // A new response head (also after an interim 1xx answer).
        ex.status = 0;
        ex.location.reset();
        const auto space = line.find(' ');
        // Reads the three characters after the first space: "HTTP/1.1 302 Found" gives 302. atoi
        // gives 0 for anything else, so the status stays 0.
        if (space != std::string_view::npos) ex.status = std::atoi(std::string(line.substr(space + 1, 3)).c_str());
        return size * count;
    }
    if (trim(line).empty()) {
        if (ex.status >= 200) {  // an interim 1xx head is followed by the real one
            ex.head_complete = true;
            const bool redirect = is_redirect_status(ex.status) && ex.location.has_value();
            // A redirect with a Location is never read, because get follows it itself. A redirect
            // status without a Location is handled as a final response.
            ex.read_body = !redirect && (*ex.wants_body)(ex.status);
            if (!ex.read_body) {
                ex.stopped_after_head = true;
                return 0;  // ends the transfer without reading the body
            }
        }
        return size * count;
    }
    const auto colon = line.find(':');
    if (colon != std::string_view::npos && iequals(line.substr(0, colon), "location")) {
        // Only Location is kept; when it is repeated, the last value wins.
        ex.location = std::string(trim(line.substr(colon + 1)));
    }
    return size * count;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto& ex = *static_cast<Exchange*>(user);
    // The test subtracts from the limit, so the sum cannot overflow. body.size() never exceeds
    // MAX_RESPONSE_BODY, because only chunks that fit are appended.
    if (size * count > MAX_RESPONSE_BODY - ex.body.size()) {
        ex.body_too_large = true;
        return 0;  // ends the transfer before the body outgrows the limit
    }
    ex.body.append(data, size * count);
    return size * count;
}

// Called while a transfer waits or moves data, at least about once a second.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // A nonzero return makes libcurl abort, so abort_transfers also stops transfers already under
    // way, not just new ones.
    return static_cast<const Exchange*>(user)->aborted->load() ? 1 : 0;
}

}  // namespace

// Rejects every control byte except tab, and DEL too, so a header value cannot carry CR or LF.
// Bytes 0x80 and above pass.
bool is_valid_header_value(std::string_view value) {
    for (const char ch : value) {
        const auto byte = static_cast<unsigned char>(ch);
        if ((byte < 0x20 && byte != '\t') || byte == 0x7F) return false;
    }
    return true;
}

// The trusted roots, parsed once: every new connection shares this store
// instead of parsing the whole bundle again.
Result<X509_STORE*> make_root_store(std::string_view pem) {
    // The caller owns the returned store, and every failure path frees what was allocated here. If
    // no PEM could be read, infos is null and the loop sees no entries.
    X509_STORE* store = X509_STORE_new();
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    if (store == nullptr || bio == nullptr) {
        X509_STORE_free(store);
        BIO_free(bio);
        return fail("out of memory");
    }
    STACK_OF(X509_INFO)* infos = PEM_X509_INFO_read_bio(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    int added = 0;
    for (int i = 0; infos != nullptr && i < sk_X509_INFO_num(infos); ++i) {
        X509_INFO* info = sk_X509_INFO_value(infos, i);
        // Entries without a certificate, such as CRLs or keys in the bundle, are skipped.
        if (info->x509 == nullptr) continue;
        // Decode the extensions now, while the store has one user: left to
        // the first handshakes, concurrent connections would fill a root's
        // cached fields at the same time.
        X509_check_purpose(info->x509, -1, 0);
        // Only certificates the store accepts are counted; one accepted root is enough.
        if (X509_STORE_add_cert(store, info->x509) == 1) ++added;
    }
    sk_X509_INFO_pop_free(infos, X509_INFO_free);
    if (added == 0) {
        X509_STORE_free(store);
        return fail("no root certificates");
    }
    return store;
}

struct HttpClient::Impl {
    HttpClientOptions options;
    ProxySettings proxy;
    // Freed in the destructor. Each connection's SSL_CTX takes its own reference to it through
    // SSL_CTX_set1_cert_store.
    X509_STORE* roots = nullptr;
    CURLSH* share = nullptr;
    // Indexed by curl_lock_data, with one mutex for each kind of data libcurl may lock.
    std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;
    std::atomic<bool> aborted{false};

    ~Impl() {
        if (share != nullptr) curl_share_cleanup(share);
        X509_STORE_free(roots);
    }

    // libcurl calls this with each connection's SSL_CTX before the handshake. Swapping in this
    // store makes verification use only the parsed roots.
    static CURLcode use_roots(CURL*, void* ssl_ctx, void* user) {
        SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(ssl_ctx), static_cast<Impl*>(user)->roots);
        return CURLE_OK;
    }

    // Read and write access both take the same exclusive mutex.
    static void lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
        static_cast<Impl*>(user)->locks[data].lock();
    }
    static void unlock(CURL*, curl_lock_data data, void* user) {
        static_cast<Impl*>(user)->locks[data].unlock();
    }

    Result<CurlEasy> make_handle(const std::string& url, std::chrono::milliseconds budget,
                                 curl_slist* headers, Exchange& ex) const {
        // A new handle for each hop means no option or state carries from one hop to the next.
        // Connection reuse comes only through the share.
        CurlEasy easy(curl_easy_init(), &curl_easy_cleanup);
        if (!easy) return fail("curl_easy_init failed");
        CURL* h = easy.get();
        const std::string& proxy_url = proxy.for_url(url);
        // The && chain stops at the first option that fails, and that fails the whole handle. Only
        // https is allowed, for redirects too. Automatic following is off because get follows
        // redirects itself. The timeout is at least 1 ms, because a CURLOPT_TIMEOUT_MS of 0 would
        // mean no timeout. NOSIGNAL keeps libcurl from using signals while other threads run.
        const bool ok =
            curl_easy_setopt(h, CURLOPT_URL, url.c_str()) == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_SHARE, share) == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_HTTPGET, 1L) == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1)) == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https") == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https") == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<std::int64_t>(1, budget.count()))) == CURLE_OK &&
            // Only the built-in roots: no certificate file or folder is read.
            curl_easy_setopt(h, CURLOPT_CAINFO, nullptr) == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_CAPATH, nullptr) == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_SSL_CTX_FUNCTION, &Impl::use_roots) == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_SSL_CTX_DATA, const_cast<Impl*>(this)) == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_PROXY, proxy_url.c_str()) == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_NOPROXY, proxy.no_proxy.empty() ? nullptr : proxy.no_proxy.c_str()) == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L) == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers) == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &on_header) == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_HEADERDATA, &ex) == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &on_body) == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_WRITEDATA, &ex) == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L) == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &on_progress) == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_XFERINFODATA, &ex) == CURLE_OK;
        if (!ok) return fail("curl_easy_setopt failed");
        return easy;
    }
};

HttpClient::HttpClient(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
HttpClient::~HttpClient() = default;

Result<std::shared_ptr<HttpClient>> HttpClient::create(HttpClientOptions options) {
    // The function-local static runs curl_global_init once per process. Later calls reuse its
    // result, so a failed init keeps failing.
    static const CURLcode global = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (global != CURLE_OK) return fail(curl_easy_strerror(global));
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    // TLS support is required, because only https is ever allowed.
    if ((info->features & CURL_VERSION_SSL) == 0) return fail("libcurl was built without TLS");

    auto impl = std::make_unique<Impl>();
    impl->proxy = ProxySettings::from_environment();
    std::string pem(ROOT_CERTIFICATES_PEM);
    // The newline keeps a bundle without a trailing newline from merging with the first BEGIN line
    // of the extra PEM.
    pem += '\n';
    pem += options.extra_ca_pem;
    auto roots = make_root_store(pem);
    if (!roots) return fail(roots.error());
    // From here on, Impl owns the store, so every early return below frees it through ~Impl.
    impl->roots = *roots;
    impl->options = std::move(options);
    impl->share = curl_share_init();
    if (impl->share == nullptr) return fail("curl_share_init failed");
    // The share's callbacks receive this Impl pointer, which stays valid because the Impl lives as
    // long as the share it owns.
    Impl* raw = impl.get();
    const bool ok = curl_share_setopt(raw->share, CURLSHOPT_LOCKFUNC, &Impl::lock) == CURLSHE_OK &&
                    curl_share_setopt(raw->share, CURLSHOPT_UNLOCKFUNC, &Impl::unlock) == CURLSHE_OK &&
                    curl_share_setopt(raw->share, CURLSHOPT_USERDATA, raw) == CURLSHE_OK &&
                    curl_share_setopt(raw->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT) == CURLSHE_OK &&
                    curl_share_setopt(raw->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION) == CURLSHE_OK &&
                    curl_share_setopt(raw->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS) == CURLSHE_OK;
    if (!ok) return fail("curl_share_setopt failed");
    return std::shared_ptr<HttpClient>(new HttpClient(std::move(impl)));
}

// The flag is never cleared: after this call, every later get fails at once with a sending error.
void HttpClient::abort_transfers() { impl_->aborted.store(true); }

const HttpClientOptions& HttpClient::options() const { return impl_->options; }

Result<HttpResponse> HttpClient::get(std::string_view url_text, const std::vector<HttpHeader>& headers,
                                     const std::function<bool(int)>& wants_body,
                                     std::optional<std::chrono::steady_clock::time_point> cut_off) const {
    for (const auto& header : headers) {
        // A value with CR, LF or another control byte fails the request before anything is sent.
        if (!is_valid_header_value(header.value)) return fail("builder error");
    }
    // One deadline covers all hops: the timeout counted from now, or the caller's cut_off when
    // that is earlier. With a 30 s timeout and a cut_off 5 s away, all hops together get only
    // those 5 s.
    auto deadline = std::chrono::steady_clock::now() + impl_->options.timeout;
    if (cut_off) deadline = std::min(deadline, *cut_off);
    std::string url(url_text);
    auto sending_error = [&] { return fail("error sending request for url (" + url + ")"); };
    auto redirect_error = [&] { return fail("error following redirect for url (" + url + ")"); };

    // "Accept: */*" is libcurl's own default; an empty "Accept-Encoding" is never set, so no compression.
    bool send_authorization = true;
    for (int redirects = 0;; ++redirects) {
        CurlHeaders list(nullptr, &curl_slist_free_all);
        for (const auto& header : headers) {
            // Once a redirect leaves the original host, Authorization is dropped for that hop and
            // every later one. The name is matched without regard to case.
            if (!send_authorization && iequals(header.name, "authorization")) continue;
            const std::string line = header.name + ": " + header.value;
            curl_slist* grown = curl_slist_append(list.get(), line.c_str());
            // A failed append leaves the old list intact, and list still frees it on return.
            if (grown == nullptr) return sending_error();
            // Appending to a non-empty list returns the same head. Release before reset hands
            // ownership over without freeing nodes the grown list still contains.
            list.release();
            list.reset(grown);
        }
        // Rounded up: a request cut short by the caller's deadline ends at it, not just before.
        const auto budget = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // Example: 0.4 ms left rounds up to 1 ms and the hop goes ahead. A deadline already passed
        // gives 0 or less and fails without connecting.
        if (budget.count() <= 0 || impl_->aborted.load()) return sending_error();

        Exchange ex;
        ex.wants_body = &wants_body;
        ex.aborted = &impl_->aborted;
        auto easy = impl_->make_handle(url, budget, list.get(), ex);
        if (!easy) return sending_error();
        const CURLcode rc = curl_easy_perform(easy->get());

        // Without a complete final head, the connection, TLS, timeout or abort failed, and the
        // curl code is not reported.
        if (!ex.head_complete) return sending_error();
        const bool redirect = is_redirect_status(ex.status) && ex.location.has_value();
        if (!redirect) {
            HttpResponse response{ex.status, std::string()};
            // An unwanted body leaves body as an empty string, even though stopping after the head
            // made rc an error.
            if (ex.read_body) {
                if (rc == CURLE_OK) {
                    response.body = std::move(ex.body);
                } else if (ex.body_too_large) {
                    response.body = fail("response body larger than 32 MiB");
                } else {
                    response.body = fail(curl_easy_strerror(rc));
                }
            }
            return response;
        }
        if (redirects == MAX_REDIRECTS) return redirect_error();
        auto next = resolve_redirect(url, *ex.location);
        if (!next) return redirect_error();
        // The flag is never set back, so Authorization stays off even if a later redirect returns
        // to the original host.
        if (!same_origin_host(url, *next)) send_authorization = false;
        url = std::move(*next);
    }
}

}  // namespace quorvane
