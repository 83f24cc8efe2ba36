/*
 * Makes EC P-256 keys and signed X.509 v3 certificates with OpenSSL: a self-signed CA, and a
 * localhost server certificate signed by that CA. load_or_make_ca either makes a CA in memory, or,
 * for a folder, takes an exclusive lock on it, reuses ca.pem and ca.key when they pass load_ca's
 * checks, and otherwise makes a new pair and writes it by rename, key first.
 * make_server_certificate needs both the cert and the key of that CA. certificate_pem turns either
 * certificate into PEM text.
 */
#include "test_ca.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

#include <fstream>
#include <sstream>
#include <system_error>

namespace quorvane::standin {
namespace {

// Lets BioPtr free each memory BIO on every early return.
struct BioFree {
    void operator()(BIO* b) const { BIO_free(b); }
};
using BioPtr = std::unique_ptr<BIO, BioFree>;

// Seconds, the unit both X509_gmtime_adj offsets and time_t arithmetic use.
constexpr long kHour = 3600;
constexpr long kDay = 24 * kHour;

// EVP_EC_gen gives null on failure, so callers see an empty PkeyPtr.
PkeyPtr make_p256_key() { return PkeyPtr(EVP_EC_gen("P-256")); }

// Builds one extension from OpenSSL's configuration-string syntax. The issuer goes into the
// context because "keyid:always" copies the issuer's subject key identifier, which must therefore
// already be on the issuer. Returns false when the string can't be parsed or the extension can't
// be added; ext is freed either way, since X509_add_ext stores its own copy.
bool add_extension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (ext == nullptr) return false;
    const bool ok = X509_add_ext(cert, ext, -1) == 1;
    X509_EXTENSION_free(ext);
    return ok;
}

// Sixteen random bytes. Clearing the top bit keeps the DER integer positive, as certificate
// serials must be.
bool set_random_serial(X509* cert) {
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1) return false;
    bytes[0] &= 0x7f;  // a positive serial
    BIGNUM* bn = BN_bin2bn(bytes, sizeof bytes, nullptr);
    if (bn == nullptr) return false;
    const bool ok = BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert)) != nullptr;
    BN_free(bn);
    return ok;
}

// Version value 2 means v3, because the field counts from zero; v3 is needed for extensions.
// notBefore is set an hour back so a clock running a little behind still sees the certificate as
// valid. Only the subject and the public key are filled in here: the issuer, the extensions and
// the signature are left to the caller.
X509Ptr new_certificate(EVP_PKEY* key, const char* common_name, long valid_seconds) {
    X509Ptr cert(X509_new());
    if (!cert || X509_set_version(cert.get(), 2) != 1 || !set_random_serial(cert.get())) return nullptr;
    if (X509_gmtime_adj(X509_getm_notBefore(cert.get()), -kHour) == nullptr ||
        X509_gmtime_adj(X509_getm_notAfter(cert.get()), valid_seconds) == nullptr)
        return nullptr;
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Quorvane stand-in"),
                               -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(common_name), -1,
                               -1, 0);
    if (X509_set_pubkey(cert.get(), key) != 1) return nullptr;
    return cert;
}

// Self-signed: the issuer name is its own subject, and c is passed as its own issuer. The subject
// key identifier is added before the authority key identifier because "keyid:always" reads it from
// the issuer, here the certificate itself. Valid for five years. Any failure returns a
// CertifiedKey with both pointers null.
CertifiedKey make_ca() {
    CertifiedKey ca{nullptr, make_p256_key()};
    if (!ca.key) return {};
    X509Ptr cert = new_certificate(ca.key.get(), "Quorvane stand-in test CA", 5 * 365 * kDay);
    if (!cert || X509_set_issuer_name(cert.get(), X509_get_subject_name(cert.get())) != 1) return {};
    X509* c = cert.get();
    if (!add_extension(c, c, NID_basic_constraints, "critical,CA:TRUE") ||
        !add_extension(c, c, NID_key_usage, "critical,keyCertSign,cRLSign") ||
        !add_extension(c, c, NID_subject_key_identifier, "hash") ||
        !add_extension(c, c, NID_authority_key_identifier, "keyid:always") ||
        X509_sign(c, ca.key.get(), EVP_sha256()) == 0)
        return {};
    ca.cert = std::move(cert);
    return ca;
}

// A file that can't be opened reads as "", which then fails to parse in load_ca.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A CA worth reusing: the key matches, it can sign, and it outlives the next
// server certificate.
CertifiedKey load_ca(const std::filesystem::path& dir) {
    // Both files must exist. With an error_code, a failed check reads as false instead of
    // throwing.
    std::error_code ec;
    if (!std::filesystem::exists(dir / "ca.pem", ec) || !std::filesystem::exists(dir / "ca.key", ec)) return {};
    const std::string pem = read_file(dir / "ca.pem");
    const std::string key_pem = read_file(dir / "ca.key");
    BioPtr cert_bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    BioPtr key_bio(BIO_new_mem_buf(key_pem.data(), static_cast<int>(key_pem.size())));
    CertifiedKey ca{X509Ptr(PEM_read_bio_X509(cert_bio.get(), nullptr, nullptr, nullptr)),
                    PkeyPtr(PEM_read_bio_PrivateKey(key_bio.get(), nullptr, nullptr, nullptr))};
    if (!ca.cert || !ca.key || X509_check_private_key(ca.cert.get(), ca.key.get()) != 1 ||
        X509_check_ca(ca.cert.get()) == 0)
        return {};
    // 31 days is longer than the 30 days a server certificate gets, so a reused CA never expires
    // before a certificate it signs. X509_cmp_time also returns 0 on error, so an unreadable
    // expiry refuses the CA too.
    time_t horizon = time(nullptr) + 31 * kDay;
    if (X509_cmp_time(X509_get0_notAfter(ca.cert.get()), &horizon) <= 0) return {};
    return ca;
}

// Writes path.tmp and then renames it over path, so anyone reading path sees the old file or the
// new one, never a half-written one. fchmod is needed because open's mode is masked by the umask
// and is ignored when the .tmp file already exists. The loop resumes after short writes and stops
// on any write that returns 0 or less.
bool write_private(const std::filesystem::path& path, const std::string& text, mode_t mode) {
    const std::filesystem::path tmp = path.string() + ".tmp";
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) return false;
    bool ok = ::fchmod(fd, mode) == 0;
    for (std::size_t done = 0; ok && done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        ok = n > 0;
        if (ok) done += static_cast<std::size_t>(n);
    }
    // close is checked because write errors can surface only there.
    ok = ::close(fd) == 0 && ok;
    return ok && ::rename(tmp.c_str(), path.c_str()) == 0;
}

// Writes the key as PEM with no cipher, so no passphrase is needed to read it back.
std::string key_pem(EVP_PKEY* key) {
    BioPtr bio(BIO_new(BIO_s_mem()));
    if (!bio || PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) != 1) return {};
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(n));
}

// Held while the CA files are read or written, so two services started at
// once with one folder agree on one CA.
class DirLock {
public:
    // flock blocks until it holds the lock exclusively. The lock is released when the destructor
    // closes the descriptor. The .lock file itself stays in the folder.
    explicit DirLock(const std::filesystem::path& dir)
        : fd_(::open((dir / ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
        if (fd_ >= 0) ::flock(fd_, LOCK_EX);
    }
    ~DirLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    DirLock(const DirLock&) = delete;
    DirLock& operator=(const DirLock&) = delete;
    bool ok() const { return fd_ >= 0; }

private:
    int fd_;
};

}  // namespace

// Memory-BIO data is not NUL-terminated, so the length comes from BIO_get_mem_data. Returns an
// empty string on failure.
std::string certificate_pem(X509* cert) {
    BioPtr bio(BIO_new(BIO_s_mem()));
    if (!bio || PEM_write_bio_X509(bio.get(), cert) != 1) return {};
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(n));
}

CertifiedKey load_or_make_ca(const std::filesystem::path& dir, std::string& error) {
    if (dir.empty()) {
        CertifiedKey ca = make_ca();
        if (!ca.cert) error = "could not make a CA certificate";
        return ca;
    }
    std::error_code ec;
    // Succeeds without error when the folder already exists.
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        error = "cannot create " + dir.string() + ": " + ec.message();
        return {};
    }
    // The lock is held for the rest of the function, over both the load and the writes. A second
    // process started at the same time waits, then loads the files the first one wrote.
    DirLock lock(dir);
    if (!lock.ok()) {
        error = "cannot lock " + (dir / ".lock").string();
        return {};
    }
    if (CertifiedKey ca = load_ca(dir); ca.cert) return ca;
    CertifiedKey ca = make_ca();
    if (!ca.cert) {
        error = "could not make a CA certificate";
        return {};
    }
    // The key goes first: a certificate beside a missing key is never reused.
    if (!write_private(dir / "ca.key", key_pem(ca.key.get()), 0600) ||
        !write_private(dir / "ca.pem", certificate_pem(ca.cert.get()), 0644)) {
        error = "cannot write the CA files in " + dir.string();
        return {};
    }
    return ca;
}

CertifiedKey make_server_certificate(const CertifiedKey& ca) {
    CertifiedKey server{nullptr, make_p256_key()};
    if (!server.key) return {};
    X509Ptr cert = new_certificate(server.key.get(), "localhost", 30 * kDay);
    if (!cert || X509_set_issuer_name(cert.get(), X509_get_subject_name(ca.cert.get())) != 1) return {};
    X509* c = cert.get();
    if (!add_extension(c, ca.cert.get(), NID_basic_constraints, "critical,CA:FALSE") ||
        !add_extension(c, ca.cert.get(), NID_key_usage, "critical,digitalSignature") ||
        !add_extension(c, ca.cert.get(), NID_ext_key_usage, "serverAuth") ||
        !add_extension(c, ca.cert.get(), NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1,IP:::1") ||
        !add_extension(c, ca.cert.get(), NID_subject_key_identifier, "hash") ||
        !add_extension(c, ca.cert.get(), NID_authority_key_identifier, "keyid:always") ||
        X509_sign(c, ca.key.get(), EVP_sha256()) == 0)
        return {};
    server.cert = std::move(cert);
    return server;
}

}  // namespace quorvane::standin
