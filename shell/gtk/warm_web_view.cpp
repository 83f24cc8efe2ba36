#include "warm_web_view.h"

#include <string>

#include <gtk/gtk.h>

#include "app_uri.h"

namespace quorvane {
namespace {

void load_blank(WebKitWebView* view) {
    const std::string base = app_page_uri("");
    webkit_web_view_load_html(view, "", base.c_str());
}

// A process that has gone is started again, so the next window still finds one ready.
void on_process_ended(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer) { load_blank(view); }

}  // namespace

WarmWebView::WarmWebView(WebKitWebContext* web_context, WebKitSettings* settings)
    : view_(WEBKIT_WEB_VIEW(
          g_object_ref_sink(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context, "settings", settings, nullptr)))) {
    g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_process_ended), nullptr);
    load_blank(view_);
}

WarmWebView::~WarmWebView() {
    g_signal_handlers_disconnect_by_func(view_, reinterpret_cast<gpointer>(on_process_ended), nullptr);
    gtk_widget_destroy(GTK_WIDGET(view_));
    g_object_unref(view_);
}

}  // namespace quorvane
