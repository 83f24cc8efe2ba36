#pragma once
// The stand-in's certificate authority and the server certificate it signs,
// made at run time so no key ever lives in the repository.
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <filesystem>
#include <memory>
#include <string>

namespace quorvane::standin {

struct X509Free {
    void operator()(X509* x) const { X509_free(x); }
};
struct PkeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyFree>;

struct CertifiedKey {
    X509Ptr cert;
    PkeyPtr key;
};

// A fresh CA in memory when dir is empty. Otherwise ca.pem and ca.key in dir
// are reused while they are sound and valid for another month, and made there
// (ca.key readable by the owner only) when not. Empty cert on failure, with
// the reason in error.
CertifiedKey load_or_make_ca(const std::filesystem::path& dir, std::string& error);

// EC P-256, for localhost, 127.0.0.1 and ::1, valid from an hour ago for 30 days.
CertifiedKey make_server_certificate(const CertifiedKey& ca);

std::string certificate_pem(X509* cert);

}  // namespace quorvane::standin
