// The copy step: the vault key and the cached snippet copied out, the text
// decrypted and put on the clipboard, the "Copied" notification.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "app_on_sim.h"
#include "cache.h"
#include "copy_snippet.h"
#include "stand_in_service.h"
#include "vault.h"

namespace quorvane::test {
namespace {

// Expected error for a clipboard that cannot be opened. It is compared whole, so any change in the
// clipboard layer's wording has to be made here too.
const std::string HELD = "The native clipboard is not accessible due to being held by another party.";
const std::string NOT_PLACED =
    "Unknown error while interacting with the clipboard: Could not place the specified text to the clipboard";

// Fixture on the simulated desktop. app_, state_ and sim_ come from AppOnSim, and each test sets
// its own vault key and cache before copying.
class CopySnippet : public AppOnSim {
protected:
    // Calls copy_snippet directly on the test thread rather than through the dispatcher, so the
    // raw Result comes back, holding the snippet's title on success.
    Result<std::string> copy(std::int64_t id) { return copy_snippet(id, app_, *state_); }

    void expect_no_trace(const std::string& why) {
        EXPECT_TRUE(sim_.notifications().empty()) << why;
        EXPECT_TRUE(sim_.clipboard_texts().empty()) << why;
        EXPECT_EQ(sim_.clipboard_text(), std::nullopt) << why;
        EXPECT_FALSE(sim_.clipboard_is_open()) << why;
    }
};

TEST_F(CopySnippet, CopiesTheTextAndNotifiesWithTheTitle) {
    unlock();
    // Snippet 1 comes before snippet 42, so getting "Greeting" shows the lookup goes by id rather
    // than taking the first entry.
    cache({sealed_snippet(1, "other", "not this"), sealed_snippet(42, "Greeting", "Hello \xE2\x9C\x93 world")});
    EXPECT_EQ(copy(42), Result<std::string>("Greeting"));
    EXPECT_EQ(sim_.clipboard_texts(), std::vector<std::string>{"Hello \xE2\x9C\x93 world"});
    // The clipboard must be closed again after the write: a copy that left it open fails here even
    // with the right text.
    EXPECT_FALSE(sim_.clipboard_is_open());
    ASSERT_EQ(sim_.notifications().size(), 1u);
    // Exactly one notification, titled with the app name, with the snippet's title after the fixed
    // body prefix.
    EXPECT_EQ(sim_.notifications()[0], (SimNotification{"Quorvane", "\xE2\x9C\x93 Copied: Greeting"}));
}

// Each failure stage in turn. Every case runs on a fresh SimShell, so one case's records and
// clipboard state cannot leak into the next.
TEST_F(CopySnippet, EveryFailureHasItsTextAndLeavesNoTrace) {
    CachedSnippet legacy = sealed_snippet(3, "legacy", "old");
    legacy.is_legacy = true;
    CachedSnippet long_iv = sealed_snippet(4, "long iv", "x");
    // A 16-byte IV is refused by its length before any decryption, and the message quotes the size
    // it got.
    long_iv.iv.resize(16);
    CachedSnippet no_iv = sealed_snippet(5, "no iv", "x");
    no_iv.iv.clear();
    CachedSnippet damaged = sealed_snippet(6, "damaged", "x");
    // Flipping the lowest bit of the last cipher byte breaks authentication, so decryption fails
    // instead of returning altered text.
    damaged.cipher.back() ^= 1;
    // Snippet 7 is sealed with a different test key from the one unlock() uses, so it too fails at
    // decryption. Snippet 9 is the good one that the clipboard cases reuse.
    cache({legacy, long_iv, no_iv, damaged, sealed_snippet(7, "other key", "x", test_key(9)),
           sealed_snippet(8, "not text", "\xC3\x28"), sealed_snippet(9, "good", "fine")});
    // Snapshot of the cache, compared after the loop to show that no failure alters or drops
    // cached snippets.
    const auto before = state_->snippets.copy();

    const struct {
        const char* name;
        bool unlocked;
        std::int64_t id;
        std::function<void(SimShell&)> arrange;
        std::string error;
        bool clipboard_tried;
    } cases[] = {
        {"locked vault, known id", false, 9, {}, "not unlocked", false},
        {"locked vault, unknown id", false, 12345, {}, "not unlocked", false},
        {"unknown id", true, 12345, {}, "snippet not found", false},
        {"legacy", true, 3, {}, "legacy_encrypted", false},
        {"16-byte IV", true, 4, {}, "IV must be 12 bytes, got 16", false},
        {"no IV", true, 5, {}, "IV must be 12 bytes, got 0", false},
        {"damaged tag", true, 6, {}, "decryption failed", false},
        {"another key", true, 7, {}, "decryption failed", false},
        {"not UTF-8", true, 8, {}, "utf-8 decode error: ", false},
        {"clipboard held", true, 9, [](SimShell& s) { s.hold_clipboard(std::nullopt); }, HELD, true},
        {"text not placed", true, 9, [](SimShell& s) { s.fail_next("set_clipboard_text", "out of memory"); },
         NOT_PLACED, true},
    };
    for (const auto& c : cases) {
        SimShell desktop;
        // The App is built on the fresh desktop but shares the fixture's runtime and state, so the
        // cache filled above is the one searched.
        App app{desktop, runtime_, *state_, app_.service_base_url};
        // Every case sets its own lock state, so an earlier case's key cannot decide a later one.
        state_->vault_key.replace(c.unlocked ? std::optional<VaultKey>(test_key()) : std::nullopt);
        // Only the clipboard cases arrange anything: a clipboard held with no end, or one injected
        // failure of the text write.
        if (c.arrange) c.arrange(desktop);

        const auto result = copy_snippet(c.id, app, *state_);
        ASSERT_FALSE(result.has_value()) << c.name;
        // An expected error ending in ": " is only a prefix, and the actual text must be longer
        // than it.
        if (c.error.ends_with(": ")) {  // followed by the decoder's own description
            EXPECT_TRUE(result.error().starts_with(c.error)) << c.name << ": " << result.error();
            EXPECT_GT(result.error().size(), c.error.size()) << c.name;
        } else {
            EXPECT_EQ(result.error(), c.error) << c.name;
        }
        EXPECT_TRUE(desktop.notifications().empty()) << c.name;
        EXPECT_TRUE(desktop.clipboard_texts().empty()) << c.name;
        EXPECT_EQ(desktop.clipboard_text(), std::nullopt) << c.name;
        EXPECT_FALSE(desktop.clipboard_is_open()) << c.name;
        // Only the two clipboard cases reach the clipboard at all; every earlier stage fails
        // before any attempt to open it.
        EXPECT_EQ(!desktop.clipboard_attempts().empty(), c.clipboard_tried) << c.name;
    }
    EXPECT_EQ(state_->snippets.copy(), before);
}

TEST_F(CopySnippet, TheFirstOfTwoSnippetsWithTheSameIdIsUsed) {
    unlock();
    // Both entries have id 5, and the first in cache order is the one copied.
    cache({sealed_snippet(5, "first", "first text"), sealed_snippet(5, "second", "second text")});
    EXPECT_EQ(copy(5), Result<std::string>("first"));
    EXPECT_EQ(sim_.clipboard_text(), std::optional<std::string>("first text"));
}

TEST_F(CopySnippet, EmptyTitleAndEmptyText) {
    unlock();
    cache({sealed_snippet(1, "", "untitled text"), sealed_snippet(2, "Blank", "")});
    // An empty title is still a success, and the notification body then ends right after the
    // prefix.
    EXPECT_EQ(copy(1), Result<std::string>(""));
    EXPECT_EQ(copy(2), Result<std::string>("Blank"));
    // An empty text is still written, so two writes are recorded.
    EXPECT_EQ(sim_.clipboard_texts(), (std::vector<std::string>{"untitled text", ""}));
    EXPECT_EQ(sim_.notifications(), (std::vector<SimNotification>{{"Quorvane", "\xE2\x9C\x93 Copied: "},
                                                                   {"Quorvane", "\xE2\x9C\x93 Copied: Blank"}}));
}

TEST_F(CopySnippet, AHeldClipboardIsTriedSixTimesWithPausesBetween) {
    unlock();
    cache({sealed_snippet(1, "t", "text")});

    // nullopt holds the clipboard with no end, so every attempt is refused.
    sim_.hold_clipboard(std::nullopt);
    EXPECT_EQ(copy(1).error(), HELD);
    const auto attempts = sim_.clipboard_attempts();
    ASSERT_EQ(attempts.size(), 6u);
    for (std::size_t i = 0; i < attempts.size(); ++i) {
        EXPECT_FALSE(attempts[i].opened) << i;
        if (i > 0) {
            // Consecutive attempts are at least 5 ms apart.
            EXPECT_GE(attempts[i].at - attempts[i - 1].at, 5ms) << i;
        }
    }

    // Let go after five refusals: the sixth attempt gets it.
    sim_.release_clipboard();
    // Held for five refusals, so the sixth attempt of this second copy opens it.
    sim_.hold_clipboard(5);
    EXPECT_EQ(copy(1), Result<std::string>("t"));
    const auto later = sim_.clipboard_attempts();
    // Attempt records accumulate across copies: 6 from the failed copy plus 6 from this one gives
    // 12, and the last is the one that opened.
    ASSERT_EQ(later.size(), 12u);
    EXPECT_TRUE(later.back().opened);
    EXPECT_EQ(sim_.clipboard_text(), std::optional<std::string>("text"));
}

TEST_F(CopySnippet, AFailedNotificationDoesNotFailTheCopy) {
    unlock();
    cache({sealed_snippet(1, "t", "text")});
    // The notify call fails once, yet the copy still reports success and the text stays on the
    // clipboard.
    sim_.fail_next("notify", "no notification daemon");
    EXPECT_EQ(copy(1), Result<std::string>("t"));
    EXPECT_EQ(sim_.clipboard_text(), std::optional<std::string>("text"));
}

// Through a real refresh over HTTPS and the dispatcher on the event loop.
TEST_F(CopySnippet, CopiesASnippetFetchedFromTheService) {
    standin::StandInService service;
    // The account's salt and password are the same ones used to derive the local vault key below,
    // so snippets sealed for the service decrypt here.
    const std::string token = "device-token", salt = "c2JsnDOngXMyZKg1d5YikY==", password = "pass phrase";
    service.add_account(token, salt, password);
    service.add_snippet(token, {"Address", "12 Long Road\nTown", {"home"}, std::string("addr")});
    const auto id = service.add_snippet(token, {"Signature", "Best regards,\nA.", {}, {}});
    state_->http_client = HttpClient::create({.timeout = 10s, .extra_ca_pem = service.ca_pem()}).value();
    state_->device_token.replace(token);
    state_->vault_key.replace(derive_vault_key(password, salt).value());
    // The refresh completes before the loop starts, filling state_->snippets from the service.
    ASSERT_TRUE(refresh_snippets(*state_, service.base_url()).has_value());

    start_loop();
    auto items = invoke("get_picker_snippets");
    const auto list = reply(items);
    ASSERT_TRUE(list.has_value()) << list.error();
    ASSERT_EQ(list->size(), 2u);
    // The id is taken from the reply itself because the service assigns it. The shortcut and first
    // tag come from the fields given to add_snippet.
    EXPECT_EQ((*list)[0], (Json{{"id", (*list)[0]["id"]}, {"title", "Address"}, {"shortcut", "addr"},
                                {"first_tag", "home"}, {"is_legacy", false}}));
    // Items keep the order in which the service received them, so the second item is the one whose
    // id add_snippet returned.
    EXPECT_EQ((*list)[1]["id"], id);

    auto copied = invoke("copy_snippet", {{"id", id}});
    EXPECT_EQ(reply(copied), Result<Json>(Json("Signature")));
    EXPECT_EQ(sim_.clipboard_text(), std::optional<std::string>("Best regards,\nA."));
    ASSERT_EQ(sim_.notifications().size(), 1u);
    EXPECT_EQ(sim_.notifications()[0].body, "\xE2\x9C\x93 Copied: Signature");
    // Commands run on the event loop, and the clipboard is written there.
    const auto placed = sim_.records("set_clipboard_text");
    ASSERT_EQ(placed.size(), 1u);
    // The single clipboard write was made on the event loop thread.
    EXPECT_TRUE(placed[0].on_loop);
}

}  // namespace
}  // namespace quorvane::test
