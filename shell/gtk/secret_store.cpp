/*
 * Stores, reads and removes a secret text in the Secret Service through libsecret's blocking
 * calls, with entries keyed by a service and an account attribute under one shared schema. Each
 * call copies its views into strings for the C interface and passes no cancellable. It checks the
 * GError before the call's own result, and turns that error into a failure text through
 * take_error.
 */
#include "secret_store.h"

#include <string.h>

#include <libsecret/secret.h>

#include "shell.h"

namespace quorvane {
namespace {

// Entries are found by these two attributes alone, whatever schema wrote
// them, as secret-tool and the keyring's own tools address them.
const SecretSchema* schema() {
    // The entry with a null name ends the attribute list; the trailing zeros fill the schema's
    // reserved fields.
    static const SecretSchema value = {
        "com.dallomar.quorvane.Credential",
        SECRET_SCHEMA_DONT_MATCH_NAME,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    };
    return &value;
}

// Takes ownership of an error that must not be null: its message is copied out before the error is
// freed.
std::string take_error(GError* error) {
    std::string text = error->message;
    g_error_free(error);
    return text;
}

}  // namespace

Result<std::string> read_secret(std::string_view service, std::string_view account) {
    const std::string s(service), a(account);
    GError* error = nullptr;
    gchar* secret = secret_password_lookup_sync(schema(), nullptr, &error, "service", s.c_str(), "account",
                                                a.c_str(), nullptr);
    // Checked first: a failed lookup also returns null, and without this check it would read as a
    // missing entry.
    if (error != nullptr) return fail(take_error(error));
    // A locked collection also reads as no entry.
    if (secret == nullptr) return fail(std::string(CREDENTIAL_NOT_FOUND));
    std::string text(secret);
    secret_password_free(secret);  // wipes the library's copy
    return text;
}

Result<void> write_secret(std::string_view service, std::string_view account, std::string_view secret) {
    const std::string s(service), a(account);
    std::string value(secret);
    // The entry's label: service "mail" and account "ann" give "mail ann".
    const std::string label = s + " " + a;
    GError* error = nullptr;
    const gboolean stored = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                                       value.c_str(), nullptr, &error, "service", s.c_str(),
                                                       "account", a.c_str(), nullptr);
    // Our copy is wiped before either return path, so a failed store leaves no plain copy in this
    // string either.
    explicit_bzero(value.data(), value.size());
    if (error != nullptr) return fail(take_error(error));
    if (!stored) return fail("the secret service did not store the entry");
    return {};
}

Result<void> delete_secret(std::string_view service, std::string_view account) {
    const std::string s(service), a(account);
    GError* error = nullptr;
    const gboolean removed = secret_password_clear_sync(schema(), nullptr, &error, "service", s.c_str(), "account",
                                                        a.c_str(), nullptr);
    if (error != nullptr) return fail(take_error(error));
    // FALSE here means that no item matched both attributes.
    if (!removed) return fail(std::string(CREDENTIAL_NOT_FOUND));
    return {};
}

}  // namespace quorvane
