#pragma once
// What the program's pages may ask of the native side. Every backend checks
// every call a page makes through the script bridge here first.
#include <string_view>

#include "result.h"

namespace quorvane {

// The origin our backends serve the pages from (a custom URI scheme).
inline constexpr std::string_view APP_ORIGIN = "quorvane://localhost";

// The windows whose pages may call the program.
inline constexpr std::string_view PAGE_WINDOWS[] = {"setup", "picker"};

// The only shell operations open to pages: subscribing to an event by name
// and ending such a subscription.
inline constexpr std::string_view SHELL_EVENT_LISTEN = "event.listen";
inline constexpr std::string_view SHELL_EVENT_UNLISTEN = "event.unlisten";

// The error every refused call is rejected with.
inline constexpr std::string_view PAGE_CALL_REFUSED = "not permitted: this page may not make this call";

struct PageCall {
    enum class Kind {
        Command,         // one of the program's commands, by name
        ShellOperation,  // an operation of the shell itself, "component.operation"
    };
    Kind kind = Kind::Command;
    std::string_view name;
    std::string_view origin;  // of the calling frame's own document, e.g. "quorvane://localhost"
    std::string_view window;  // label of the calling window
    bool top_frame = false;   // the call came from the window's top document, not a frame inside it
};

// The top document of APP_ORIGIN in one of PAGE_WINDOWS may call the
// program's commands and listen / unlisten; everything else, a frame of the
// page among it, fails with PAGE_CALL_REFUSED.
// Command names are not checked here: the dispatcher answers an unknown one.
Result<void> check_page_call(const PageCall& call);

}  // namespace quorvane
