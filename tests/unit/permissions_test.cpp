#include "permissions.h"

#include <gtest/gtest.h>

namespace quorvane {
namespace {

using Kind = PageCall::Kind;

TEST(PagePermissions, OwnPagesMayCallCommandsAndListen) {
    const std::string_view commands[] = {"get_picker_snippets", "copy_snippet",          "paste_snippet",
                                         "hide_picker",         "has_pending_auth",      "submit_vault_password",
                                         "trigger_browser_login", "open_app_in_browser"};
    for (std::string_view window : {"setup", "picker"}) {
        SCOPED_TRACE(std::string(window));
        for (std::string_view command : commands) {
            EXPECT_TRUE(check_page_call({Kind::Command, command, APP_ORIGIN, window}).has_value()) << command;
        }
        EXPECT_TRUE(check_page_call({Kind::ShellOperation, SHELL_EVENT_LISTEN, APP_ORIGIN, window}).has_value());
        EXPECT_TRUE(check_page_call({Kind::ShellOperation, SHELL_EVENT_UNLISTEN, APP_ORIGIN, window}).has_value());
        // Not refused here: the dispatcher answers that no such command exists.
        EXPECT_TRUE(check_page_call({Kind::Command, "no_such_command", APP_ORIGIN, window}).has_value());
    }
}

TEST(PagePermissions, EverythingElseIsRefused) {
    const PageCall refused[] = {
        {Kind::ShellOperation, "event.emit", APP_ORIGIN, "setup"},
        {Kind::ShellOperation, "event.emit_to", APP_ORIGIN, "picker"},
        {Kind::ShellOperation, "window.close", APP_ORIGIN, "picker"},
        {Kind::ShellOperation, "webview.create", APP_ORIGIN, "setup"},
        {Kind::ShellOperation, "tray.set_menu", APP_ORIGIN, "setup"},
        {Kind::ShellOperation, "autostart.enable", APP_ORIGIN, "setup"},
        {Kind::ShellOperation, "deep_link.register", APP_ORIGIN, "setup"},
        {Kind::ShellOperation, "global_shortcut.register", APP_ORIGIN, "picker"},
        {Kind::ShellOperation, "notification.notify", APP_ORIGIN, "picker"},
        {Kind::ShellOperation, "get_picker_snippets", APP_ORIGIN, "picker"},  // a command name is no shell operation
        {Kind::Command, "get_picker_snippets", "https://example.com", "picker"},
        {Kind::Command, "get_picker_snippets", "quorvane://localhost.example.com", "picker"},
        {Kind::Command, "get_picker_snippets", "quorvane://localhost:8080", "picker"},
        {Kind::Command, "get_picker_snippets", "http://localhost", "picker"},
        {Kind::Command, "get_picker_snippets", "", "picker"},
        {Kind::ShellOperation, SHELL_EVENT_LISTEN, "https://example.com", "setup"},
        {Kind::Command, "copy_snippet", APP_ORIGIN, "main"},
        {Kind::Command, "copy_snippet", APP_ORIGIN, ""},
        {Kind::Command, "copy_snippet", APP_ORIGIN, "Setup"},
        {Kind::ShellOperation, SHELL_EVENT_LISTEN, APP_ORIGIN, "other"},
    };
    for (const auto& call : refused) {
        SCOPED_TRACE(std::string(call.name) + " from " + std::string(call.origin) + " in " + std::string(call.window));
        const auto result = check_page_call(call);
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error(), PAGE_CALL_REFUSED);
    }
}

}  // namespace
}  // namespace quorvane
