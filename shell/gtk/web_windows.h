#pragma once
// The program's windows: each a GTK window holding one web view that shows a
// page of the application's own origin, with the script bridge through which
// the page calls the program and listens for its events.
//
// Every member runs on the event loop only; the shell marshals there.
#include <functional>
#include <memory>
#include <string_view>

#include "app_context.h"
#include "shell.h"

namespace quorvane {

struct WebWindowsCallbacks {
    // A page's call of one of the program's commands, already granted by the
    // context's permission check. Returns false when the name is not a
    // command; the call is then refused with the not-found text.
    CommandHandler dispatch;
    // Raised when a window has been destroyed: an OtherRunEvent, then, when
    // it was the last window, an ExitRequested without a status.
    std::function<void(RunEvent)> raise;
};

class WebWindows {
public:
    // Registers the page scheme on a web context of its own and starts the
    // long-lived hidden view that keeps a web process warm for new windows.
    // `context` must outlive this object.
    WebWindows(const AppContext& context, WebWindowsCallbacks callbacks);
    ~WebWindows();
    WebWindows(const WebWindows&) = delete;
    WebWindows& operator=(const WebWindows&) = delete;

    // A label that an existing window has is refused.
    Result<void> create(const WindowSettings& settings);
    bool has(std::string_view label) const;
    // As when the user closes it: the window is destroyed and the run events raised.
    Result<void> close(std::string_view label);
    Result<void> move(std::string_view label, LogicalPosition position);
    Result<void> focus(std::string_view label);
    // To every page that listens for `event`, as { event, payload }.
    Result<void> emit(std::string_view event, const Json& payload);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace quorvane
