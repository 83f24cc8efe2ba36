#pragma once
// A web view that is never shown, kept for the program's whole run so that
// its web process stays warm: every window's view is created related to it
// and starts in that process, instead of waiting for a new one.
#include <webkit2/webkit2.h>

namespace quorvane {

class WarmWebView {
public:
    // Loads an empty document of the application's origin, with no bridge.
    WarmWebView(WebKitWebContext* web_context, WebKitSettings* settings);
    ~WarmWebView();
    WarmWebView(const WarmWebView&) = delete;
    WarmWebView& operator=(const WarmWebView&) = delete;

    WebKitWebView* view() const { return view_; }

private:
    WebKitWebView* view_;
};

}  // namespace quorvane
