/*
 * Tests check_page_call, which decides whether a call from a page may go through: a command or a
 * shell operation, with its origin, window label and whether it came from the top frame. An
 * allowed call yields a value, and a refused one yields the error PAGE_CALL_REFUSED. The first
 * test lists what the setup and picker windows may do from APP_ORIGIN. The second varies one field
 * at a time away from an allowed call.
 */
#include "permissions.h"

#include <gtest/gtest.h>

namespace quorvane {
namespace {

using Kind = PageCall::Kind;

TEST(PagePermissions, OwnPagesMayCallCommandsAndListen) {
    // Every command the two windows' pages issue; each must pass in both windows.
    const std::string_view commands[] = {"get_picker_snippets", "copy_snippet",          "paste_snippet",
                                         "hide_picker",         "has_pending_auth",      "submit_vault_password",
                                         "trigger_browser_login", "open_app_in_browser"};
    // Window labels are matched exactly; "Setup" and "main" are refused in the next test.
    for (std::string_view window : {"setup", "picker"}) {
        SCOPED_TRACE(std::string(window));
        for (std::string_view command : commands) {
            EXPECT_TRUE(check_page_call({Kind::Command, command, APP_ORIGIN, window, true}).has_value()) << command;
        }
        // Listening and unlistening are the only shell operations these pages get.
        EXPECT_TRUE(check_page_call({Kind::ShellOperation, SHELL_EVENT_LISTEN, APP_ORIGIN, window, true}).has_value());
        EXPECT_TRUE(check_page_call({Kind::ShellOperation, SHELL_EVENT_UNLISTEN, APP_ORIGIN, window, true}).has_value());
        // Not refused here: the dispatcher answers that no such command exists.
        EXPECT_TRUE(check_page_call({Kind::Command, "no_such_command", APP_ORIGIN, window, true}).has_value());
    }
}

TEST(PagePermissions, EverythingElseIsRefused) {
    // Each row changes one field of an allowed call: another shell operation, a command name
    // passed as a shell operation, an origin that differs by host suffix, port, scheme, or is
    // empty, an unknown or wrongly cased window, or a subframe.
    const PageCall refused[] = {
        {Kind::ShellOperation, "event.emit", APP_ORIGIN, "setup", true},
        {Kind::ShellOperation, "event.emit_to", APP_ORIGIN, "picker", true},
        {Kind::ShellOperation, "window.close", APP_ORIGIN, "picker", true},
        {Kind::ShellOperation, "webview.create", APP_ORIGIN, "setup", true},
        {Kind::ShellOperation, "tray.set_menu", APP_ORIGIN, "setup", true},
        {Kind::ShellOperation, "autostart.enable", APP_ORIGIN, "setup", true},
        {Kind::ShellOperation, "deep_link.register", APP_ORIGIN, "setup", true},
        {Kind::ShellOperation, "global_shortcut.register", APP_ORIGIN, "picker", true},
        {Kind::ShellOperation, "notification.notify", APP_ORIGIN, "picker", true},
        {Kind::ShellOperation, "get_picker_snippets", APP_ORIGIN, "picker", true},  // a command name is no shell operation
        {Kind::Command, "get_picker_snippets", "https://example.com", "picker", true},
        {Kind::Command, "get_picker_snippets", "quorvane://localhost.example.com", "picker", true},
        {Kind::Command, "get_picker_snippets", "quorvane://localhost:8080", "picker", true},
        {Kind::Command, "get_picker_snippets", "http://localhost", "picker", true},
        {Kind::Command, "get_picker_snippets", "", "picker", true},
        {Kind::ShellOperation, SHELL_EVENT_LISTEN, "https://example.com", "setup", true},
        {Kind::Command, "copy_snippet", APP_ORIGIN, "main", true},
        {Kind::Command, "copy_snippet", APP_ORIGIN, "", true},
        {Kind::Command, "copy_snippet", APP_ORIGIN, "Setup", true},
        {Kind::ShellOperation, SHELL_EVENT_LISTEN, APP_ORIGIN, "other", true},
        // A frame inside the page, even one of the application's own origin.
        {Kind::Command, "submit_vault_password", APP_ORIGIN, "setup", false},
        {Kind::ShellOperation, SHELL_EVENT_LISTEN, APP_ORIGIN, "picker", false},
        {Kind::Command, "copy_snippet", "https://example.com", "picker", false},
        {Kind::Command, "copy_snippet", "null", "picker", true},  // a sandboxed document's opaque origin
    };
    for (const auto& call : refused) {
        SCOPED_TRACE(std::string(call.name) + " from " + std::string(call.origin) + " in " + std::string(call.window) +
                     (call.top_frame ? "" : ", a subframe"));
        const auto result = check_page_call(call);
        // A refusal must come back as the error value, not as an allowed call.
        ASSERT_FALSE(result.has_value());
        // Every refusal gives the same error whatever the reason, so the page is not told which
        // field failed.
        EXPECT_EQ(result.error(), PAGE_CALL_REFUSED);
    }
}

}  // namespace
}  // namespace quorvane
