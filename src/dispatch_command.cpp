/*
 * Routes page commands by name to their handlers and turns each handler's Result into the JSON
 * reply. A void result becomes null, a string result becomes a JSON string, and an error passes
 * through as the failure text. Paste and password submission run as spawned coroutine tasks that
 * own the moved call and answer when done. Every other command runs inline and answers before
 * dispatch_command returns true.
 */
#include "dispatch_command.h"

#include <string_view>
#include <utility>

#include "args.h"
#include "copy_snippet.h"
#include "paste.h"
#include "picker_snippet.h"
#include "small_commands.h"
#include "submit_vault_password.h"

namespace quorvane {
namespace {

Result<Json> null_reply(const Result<void>& result) {
    if (!result) return fail(result.error());
    return Json(nullptr);
}

Result<Json> text_reply(const Result<std::string>& result) {
    if (!result) return fail(result.error());
    return Json(*result);
}

// The call is taken by value, so the task owns it after dispatch moves it in. A bad id is answered
// at once, and no paste starts.
Task<void> paste_snippet_task(App& app, CommandCall call) {
    const auto id = take_int64_arg(call, "id");
    if (!id) {
        call.respond(fail(id.error()));
        co_return;
    }
    // The title, or the failure from the paste, becomes the reply only after the coroutine
    // resumes.
    const auto title = co_await paste_snippet(*id, app, app.state);
    call.respond(text_reply(title));
}

// The password is moved out of the call into the handler, so no second copy of it stays in this
// frame.
Task<void> submit_vault_password_task(App& app, CommandCall call) {
    auto password = take_string_arg(call, "password");
    if (!password) {
        call.respond(fail(password.error()));
        co_return;
    }
    const auto unlocked = co_await submit_vault_password(std::move(*password), app, app.state);
    call.respond(null_reply(unlocked));
}

// Shares text_reply with the paste task, so both commands answer with the snippet title as a JSON
// string.
Result<Json> copy_snippet_command(App& app, const CommandCall& call) {
    const auto id = take_int64_arg(call, "id");
    if (!id) return fail(id.error());
    return text_reply(copy_snippet(*id, app, app.state));
}

}  // namespace

bool dispatch_command(App& app, CommandCall& call) {
    const std::string_view name = call.name;
    if (name == "paste_snippet") {
        // After this move, `call` is no longer used here; the task answers it.
        app.runtime.spawn(paste_snippet_task(app, std::move(call)));
        return true;
    }
    if (name == "submit_vault_password") {
        app.runtime.spawn(submit_vault_password_task(app, std::move(call)));
        return true;
    }

    // Each inline branch below sets reply, and a single respond at the end sends it.
    Result<Json> reply;
    if (name == "get_picker_snippets") {
        reply = Json(to_json(get_picker_snippets(app.state)));
    } else if (name == "copy_snippet") {
        reply = copy_snippet_command(app, call);
    } else if (name == "hide_picker") {
        hide_picker(app);
        reply = Json(nullptr);
    } else if (name == "has_pending_auth") {
        // The reply is a JSON boolean taken straight from the state.
        reply = Json(has_pending_auth(app.state));
    } else if (name == "trigger_browser_login") {
        reply = null_reply(trigger_browser_login(app));
    } else if (name == "open_app_in_browser") {
        reply = null_reply(open_app_in_browser(app));
    } else {
        return false;
    }
    call.respond(std::move(reply));
    return true;
}

}  // namespace quorvane
