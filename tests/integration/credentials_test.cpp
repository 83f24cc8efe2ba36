// The credential store's two entries on the simulated desktop.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "app_on_sim.h"
#include "base64.h"
#include "credentials.h"

namespace quorvane::test {
namespace {

// Service name under which both entries live. The tests seed and read entries directly under it to
// check what the code wrote.
constexpr std::string_view SERVICE = "quorvane-desktop";
// The store's text for an entry that does not exist; clear_credentials passes it on in its stderr
// lines.
const std::string MISSING(CREDENTIAL_NOT_FOUND);

// The sim's failure injection aimed at one later call of a credential
// operation, so that the second step of a save or load can fail.
class SimWithNthFailure : public SimShell {
public:
    // Arms a failure for the call-th matching call from now on: 1 fails the next call, 2 the one
    // after.
    void fail_call(std::string op, int call, std::string text) {
        op_ = std::move(op);
        calls_left_ = call;
        text_ = std::move(text);
    }
    // Each override counts the call before delegating, so the armed failure lands on that very
    // call.
    Result<std::string> read_credential(std::string_view service, std::string_view account) override {
        arm("read_credential");
        return SimShell::read_credential(service, account);
    }
    Result<void> write_credential(std::string_view service, std::string_view account,
                                  std::string_view secret) override {
        arm("write_credential");
        return SimShell::write_credential(service, account, secret);
    }

private:
    void arm(std::string_view op) {
        // After reaching zero the counter keeps going negative, so one fail_call causes at most
        // one failure. fail_next then makes the base SimShell fail the call that follows at once.
        if (op == op_ && --calls_left_ == 0) fail_next(op_, text_);
    }
    std::string op_, text_;
    int calls_left_ = 0;
};

class Credentials : public ::testing::Test {
protected:
    std::optional<std::string> stored(std::string_view account) { return sim_.credential(SERVICE, account); }
    void store(std::string_view account, std::string text) { sim_.set_credential(SERVICE, account, std::move(text)); }
    // Captures stderr around clear_credentials, since deletion failures are reported only there.
    std::string clear_and_capture() {
        testing::internal::CaptureStderr();
        clear_credentials(sim_);
        return testing::internal::GetCapturedStderr();
    }

    SimWithNthFailure sim_;
};

TEST_F(Credentials, SaveThenLoadGivesTheSameTokenAndKey) {
    // A non-ASCII token and an empty one must both round trip.
    for (const std::string& token : {std::string("device-token \xE2\x9C\x93"), std::string()}) {
        ASSERT_TRUE(save_credentials(sim_, token, test_key(3)).has_value());
        EXPECT_EQ(stored("device_token"), token);
        const auto key_text = stored("derived_key_b64");
        ASSERT_TRUE(key_text);
        // A 32-byte key in standard padded base64 is 44 characters.
        EXPECT_EQ(key_text->size(), 44u);
        EXPECT_EQ(*key_text, base64_encode(test_key(3)));
        EXPECT_EQ(load_credentials(sim_), (std::optional(std::pair(token, test_key(3)))));
    }
}

// Each case is refused without repair. The stored key must be exactly a standard padded base64
// encoding of 32 bytes.
TEST_F(Credentials, LoadGivesNoneForAnythingButAWholePair) {
    const std::string good = base64_encode(test_key());
    const VaultKey key = test_key();
    // Keys of 31 and 33 bytes also encode to 44 characters, so only the decoded length rejects
    // them.
    const std::string key31 = base64_encode(std::span(key).first(31));
    const std::string key33 = base64_encode(std::vector<std::uint8_t>(33, 7));
    // Cases: missing padding, a trailing line feed, a final character with a spare bit set, the
    // wrong decoded length and the URL-safe alphabet.
    const struct {
        const char* name;
        std::optional<std::string> token, key;
    } cases[] = {
        {"nothing stored", {}, {}},
        {"only the key", {}, good},
        {"only the token", "t", {}},
        {"43 characters, no padding", "t", good.substr(0, 43)},
        {"a trailing line feed", "t", good + "\n"},
        {"non-zero spare bits", "t", good.substr(0, 42) + "B="},
        {"31 bytes", "t", key31},
        {"33 bytes", "t", key33},
        {"URL-safe alphabet", "t", "-_" + good.substr(2)},
    };
    for (const auto& c : cases) {
        SimShell sim;
        if (c.token) sim.set_credential(SERVICE, "device_token", *c.token);
        if (c.key) sim.set_credential(SERVICE, "derived_key_b64", *c.key);
        testing::internal::CaptureStderr();
        EXPECT_EQ(load_credentials(sim), std::nullopt) << c.name;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.name;
        // Nothing is repaired or deleted; without a token the key is not even read.
        EXPECT_TRUE(sim.records("delete_credential").empty()) << c.name;
        // Two reads when a token exists, one otherwise, because the key is read only after the
        // token.
        EXPECT_EQ(sim.records("read_credential").size(), c.token ? 2u : 1u) << c.name;
        EXPECT_EQ(sim.credential(SERVICE, "derived_key_b64"), c.key) << c.name;
    }
}

TEST_F(Credentials, AnEmptyTokenBesideAValidKeyIsASession) {
    store("device_token", "");
    store("derived_key_b64", base64_encode(test_key()));
    // An empty token still counts as stored, and the pair comes back with it.
    EXPECT_EQ(load_credentials(sim_), (std::optional(std::pair(std::string(), test_key()))));
}

TEST_F(Credentials, AFailedReadOfEitherEntryIsNone) {
    store("device_token", "t");
    store("derived_key_b64", base64_encode(test_key()));
    // Call 1 fails the token read; call 2 fails the key read after a good token read.
    for (const int failing_read : {1, 2}) {
        sim_.fail_call("read_credential", failing_read, "the store is locked");
        EXPECT_EQ(load_credentials(sim_), std::nullopt) << failing_read;
    }
    // One read in the first round, which stops at the failed token read, plus two in the second
    // gives 3.
    EXPECT_EQ(sim_.records("read_credential").size(), 3u);
}

TEST_F(Credentials, SaveStopsAtTheFirstFailureAndKeepsWhatWasWritten) {
    const struct {
        const char* name;
        int failing_write;
        bool old_key;
        std::optional<std::string> token_after, key_after;
    } cases[] = {
        {"token write fails", 1, true, "old-token", base64_encode(test_key(1))},
        {"key write fails beside an old key", 2, true, "new-token", base64_encode(test_key(1))},
        {"key write fails beside none", 2, false, "new-token", std::nullopt},
    };
    // The token is written first and the key second. A failure stops the save, leaving the earlier
    // write and the failed entry's old value in place.
    for (const auto& c : cases) {
        SimWithNthFailure sim;
        sim.set_credential(SERVICE, "device_token", "old-token");
        if (c.old_key) sim.set_credential(SERVICE, "derived_key_b64", base64_encode(test_key(1)));
        sim.fail_call("write_credential", c.failing_write, "the store refused it");
        // The store's own failure text is returned unchanged.
        EXPECT_EQ(save_credentials(sim, "new-token", test_key(2)), Result<void>(fail("the store refused it")))
            << c.name;
        EXPECT_EQ(sim.credential(SERVICE, "device_token"), c.token_after) << c.name;
        EXPECT_EQ(sim.credential(SERVICE, "derived_key_b64"), c.key_after) << c.name;
        // No write is attempted after the failing one.
        EXPECT_EQ(sim.records("write_credential").size(), static_cast<std::size_t>(c.failing_write)) << c.name;
    }
}

TEST_F(Credentials, ClearDeletesBothAndReportsEachFailure) {
    store("device_token", "t");
    store("derived_key_b64", base64_encode(test_key()));
    EXPECT_EQ(clear_and_capture(), "");
    EXPECT_EQ(stored("device_token"), std::nullopt);
    EXPECT_EQ(stored("derived_key_b64"), std::nullopt);

    // Nothing stored: both lines, with the store's own missing-entry text.
    EXPECT_EQ(clear_and_capture(), "keyring: failed to delete device_token: " + MISSING +
                                       "\nkeyring: failed to delete derived_key: " + MISSING + "\n");

    // Only the key stored: the device_token line only, and the key is gone.
    store("derived_key_b64", base64_encode(test_key()));
    // Only the missing token is reported, and the key deletion still goes ahead.
    EXPECT_EQ(clear_and_capture(), "keyring: failed to delete device_token: " + MISSING + "\n");
    EXPECT_EQ(stored("derived_key_b64"), std::nullopt);

    // A failing first deletion does not stop the second.
    store("device_token", "t");
    store("derived_key_b64", base64_encode(test_key()));
    // The first deletion, of device_token, fails with the injected text. The token stays while the
    // key is still deleted.
    sim_.fail_next("delete_credential", "access denied");
    EXPECT_EQ(clear_and_capture(), "keyring: failed to delete device_token: access denied\n");
    EXPECT_EQ(stored("device_token"), "t");
    EXPECT_EQ(stored("derived_key_b64"), std::nullopt);
}

}  // namespace
}  // namespace quorvane::test
