#include "web_windows.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <map>
#include <string>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include "app_uri.h"
#include "args.h"
#include "bridge_message.h"
#include "bridge_script.h"
#include "diagnostics.h"
#include "fixed_size_bin.h"
#include "page_scheme.h"
#include "posted_message.h"
#include "script_reply.h"
#include "warm_web_view.h"

namespace quorvane {
namespace {

std::string in_quotes(std::string_view label) { return "\"" + std::string(label) + "\""; }
std::string no_window(std::string_view label) { return "no window labelled " + in_quotes(label); }

// A window whose page has not loaded by then is shown anyway.
constexpr guint SHOW_FALLBACK_MS = 2000;

int whole_pixels(double logical) { return std::max(1, static_cast<int>(std::lround(logical))); }

GdkPixbuf* pixbuf_of(GBytes* pixels, int width, int height) {
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(pixels, GDK_COLORSPACE_RGB, TRUE, 8, width, height, width * 4);
    g_bytes_unref(pixels);
    return pixbuf;
}

// The application's icon where it has one, otherwise the default window icon.
GdkPixbuf* window_icon(const AppContext& context) {
    if (context.app_icon && context.app_icon->width > 0 && context.app_icon->height > 0 &&
        context.app_icon->pixels.size() == std::size_t{context.app_icon->width} * context.app_icon->height * 4) {
        const auto& image = *context.app_icon;
        return pixbuf_of(g_bytes_new(image.pixels.data(), image.pixels.size()), static_cast<int>(image.width),
                         static_cast<int>(image.height));
    }
    constexpr int side = 16;
    if (context.default_window_icon.size() != side * side * 4) return nullptr;
    return pixbuf_of(g_bytes_new_static(context.default_window_icon.data(), context.default_window_icon.size()),
                     side, side);
}

// The X server's own time: the window manager refuses to activate a window
// whose map carries no time, or an old one, as focus stealing.
guint32 activation_time(GtkWidget* window) {
#ifdef GDK_WINDOWING_X11
    GdkWindow* gdk_window = gtk_widget_get_window(window);
    if (gdk_window && GDK_IS_X11_WINDOW(gdk_window)) return gdk_x11_get_server_time(gdk_window);
#endif
    (void)window;
    return GDK_CURRENT_TIME;
}

void delivery_done(GObject* view, GAsyncResult* result, gpointer) {
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
    if (value) g_object_unref(value);
    // A page that went away meanwhile had no listener left to miss the event.
    g_clear_error(&error);
}

}  // namespace

struct WebWindows::Impl {
    struct Window {
        Impl* owner = nullptr;
        std::string label;
        GtkWidget* window = nullptr;
        WebKitWebView* view = nullptr;
        // The view's own: the message signal names no view, so its manager does.
        WebKitUserContentManager* content = nullptr;
        std::map<std::int64_t, std::string> subscriptions;  // id -> event name, for the current document
        bool reloaded_after_crash = false;
        bool shown = false;
        guint show_fallback = 0;  // source id while the page is still loading
        // Replies given after the window's destruction are dropped; this goes with it.
        std::shared_ptr<const int> alive = std::make_shared<const int>(0);
    };

    Impl(const AppContext& app, WebWindowsCallbacks calls);
    ~Impl();

    Window* find(std::string_view label) const;
    Result<void> create(const WindowSettings& wanted);
    void show(Window& window);
    void present(Window& window);
    Result<void> emit(std::string_view event, const Json& payload);

    void receive(Window& window, JSCValue* message, WebKitScriptMessageReply* reply);
    void run_shell_operation(Window& window, const BridgeCall& call, const std::function<void(Result<Json>)>& respond);
    void destroyed(Window& window);

    static gboolean on_script_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                      gpointer window);
    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                     gpointer);
    static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer window);
    static void on_process_ended(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer window);
    static gboolean on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult* hit, gpointer);
    static gboolean on_first_map(GtkWidget* widget, GdkEvent*, gpointer window);
    static gboolean on_show_fallback(gpointer window);
    static void on_destroy(GtkWidget*, gpointer window);

    const AppContext& context;
    WebWindowsCallbacks callbacks;
    WebKitWebContext* web_context = nullptr;
    WebKitSettings* settings = nullptr;
    WebKitUserScript* bridge_script = nullptr;
    WebKitUserScript* bridge_relay = nullptr;
    GdkPixbuf* icon = nullptr;
    std::unique_ptr<WarmWebView> warm;
    std::map<std::string, std::shared_ptr<Window>, std::less<>> windows;
    bool tearing_down = false;
};

WebWindows::Impl::Impl(const AppContext& app, WebWindowsCallbacks calls) : context(app), callbacks(std::move(calls)) {
    // Ephemeral: the pages come from memory, and nothing typed into them
    // (the vault password) has any business in a disk cache.
    web_context = webkit_web_context_new_ephemeral();
    webkit_web_context_set_cache_model(web_context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    register_page_scheme(web_context, context);

    // Drawn without compositing (measured under Xvfb): the web process holds
    // about 168 MB in place of 250, and a page is on screen 20-40 ms after
    // create() in place of 100-250. The setting rather than the
    // WEBKIT_DISABLE_COMPOSITING_MODE variable, which setenv could only
    // change while other threads may be reading the environment.
    // Page cache off: a page restored from it would have lost its subscriptions.
    settings = webkit_settings_new_with_settings(
        "hardware-acceleration-policy", WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER,
        "enable-developer-extras", FALSE,
        "enable-write-console-messages-to-stdout", FALSE,
        "javascript-can-open-windows-automatically", FALSE,
        "enable-page-cache", FALSE,
        "enable-back-forward-navigation-gestures", FALSE,
        nullptr);
    bridge_script = webkit_user_script_new(BRIDGE_SCRIPT, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                           WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    bridge_relay = webkit_user_script_new_for_world(BRIDGE_RELAY_SCRIPT, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, BRIDGE_WORLD,
                                                    nullptr, nullptr);
    icon = window_icon(context);
    warm = std::make_unique<WarmWebView>(web_context, settings);
}

WebWindows::Impl::~Impl() {
    // The program is ending: no run events for the windows that go with it.
    tearing_down = true;
    while (!windows.empty()) gtk_widget_destroy(windows.begin()->second->window);
    warm.reset();
    if (icon) g_object_unref(icon);
    webkit_user_script_unref(bridge_script);
    webkit_user_script_unref(bridge_relay);
    g_object_unref(settings);
    g_object_unref(web_context);
}

WebWindows::Impl::Window* WebWindows::Impl::find(std::string_view label) const {
    const auto found = windows.find(label);
    return found == windows.end() ? nullptr : found->second.get();
}

Result<void> WebWindows::Impl::create(const WindowSettings& wanted) {
    if (wanted.label.empty()) return fail("a window needs a label");
    if (find(wanted.label)) return fail("a window labelled " + in_quotes(wanted.label) + " exists already");

    auto made = std::make_shared<Window>();
    Window& window = *made;
    window.owner = this;
    window.label = wanted.label;

    window.content = webkit_user_content_manager_new();
    webkit_user_content_manager_add_script(window.content, bridge_script);
    webkit_user_content_manager_add_script(window.content, bridge_relay);
    // In the relay's world only: page code and every frame's own scripts see no such handler.
    webkit_user_content_manager_register_script_message_handler_with_reply(window.content, BRIDGE_HANDLER_NAME,
                                                                          BRIDGE_WORLD);
    const std::string message_signal = std::string("script-message-with-reply-received::") + BRIDGE_HANDLER_NAME;
    g_signal_connect(window.content, message_signal.c_str(), G_CALLBACK(on_script_message), &window);

    // Related to the warm view, so it starts in that view's running web
    // process; with a content manager of its own (a related view would
    // otherwise share the warm one's).
    window.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", warm->view(),
                                               "user-content-manager", window.content, "settings", settings, nullptr));
    g_signal_connect(window.view, "decide-policy", G_CALLBACK(on_decide_policy), &window);
    g_signal_connect(window.view, "load-changed", G_CALLBACK(on_load_changed), &window);
    g_signal_connect(window.view, "web-process-terminated", G_CALLBACK(on_process_ended), &window);
    g_signal_connect(window.view, "context-menu", G_CALLBACK(on_context_menu), &window);

    window.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* gtk_window = GTK_WINDOW(window.window);
    gtk_window_set_title(gtk_window, wanted.title.c_str());
    const int width = whole_pixels(wanted.width), height = whole_pixels(wanted.height);
    gtk_widget_set_size_request(window.window, width, height);
    gtk_window_set_default_size(gtk_window, width, height);
    gtk_window_set_resizable(gtk_window, wanted.resizable);
    gtk_window_set_decorated(gtk_window, wanted.decorations);
    gtk_window_set_keep_above(gtk_window, wanted.always_on_top);
    gtk_window_set_keep_below(gtk_window, wanted.always_on_bottom);
    gtk_window_set_skip_taskbar_hint(gtk_window, wanted.skip_taskbar);
    gtk_window_set_skip_pager_hint(gtk_window, wanted.skip_taskbar);
    if (wanted.centered) gtk_window_set_position(gtk_window, GTK_WIN_POS_CENTER);
    if (icon) gtk_window_set_icon(gtk_window, icon);
    GtkWidget* frame = fixed_size_bin_new(width, height);
    gtk_container_add(GTK_CONTAINER(frame), GTK_WIDGET(window.view));
    gtk_container_add(GTK_CONTAINER(window.window), frame);
    g_signal_connect(window.window, "map-event", G_CALLBACK(on_first_map), &window);
    g_signal_connect(window.window, "destroy", G_CALLBACK(on_destroy), &window);
    windows.emplace(wanted.label, std::move(made));

    const std::string uri = app_page_uri(wanted.page);
    webkit_web_view_load_uri(window.view, uri.c_str());
    gtk_widget_show_all(frame);
    window.show_fallback = g_timeout_add(SHOW_FALLBACK_MS, on_show_fallback, &window);
    return {};
}

// Shown once its page has loaded: a view drawn before its page has committed
// makes the event loop wait (up to 500 ms, measured) for a web process that
// in turn waits for this loop to serve the page; and the window shows no
// blank frame.
void WebWindows::Impl::show(Window& window) {
    if (window.shown) return;
    window.shown = true;
    if (window.show_fallback) g_source_remove(window.show_fallback);
    window.show_fallback = 0;
    present(window);
}

// The view takes the keyboard focus, so that the page's own focus() lands in its field.
void WebWindows::Impl::present(Window& window) {
    gtk_widget_grab_focus(GTK_WIDGET(window.view));
    gtk_widget_realize(window.window);
    gtk_window_present_with_time(GTK_WINDOW(window.window), activation_time(window.window));
}

Result<void> WebWindows::Impl::emit(std::string_view event, const Json& payload) {
    if (!g_utf8_validate(event.data(), static_cast<gssize>(event.size()), nullptr))
        return fail("an event name must be UTF-8 text without NUL");
    const std::string name(event);
    const std::string payload_text = json_text(payload);
    for (const auto& [label, window] : windows) {
        const auto& subscriptions = window->subscriptions;
        const bool listens = std::any_of(subscriptions.begin(), subscriptions.end(),
                                         [&](const auto& subscription) { return subscription.second == name; });
        if (!listens) continue;
        // Fixed code with the name and payload as arguments: nothing is built from the texts.
        GVariantBuilder arguments;
        g_variant_builder_init(&arguments, G_VARIANT_TYPE_VARDICT);
        g_variant_builder_add(&arguments, "{sv}", "event", g_variant_new_string(name.c_str()));
        g_variant_builder_add(&arguments, "{sv}", "payload", g_variant_new_string(payload_text.c_str()));
        GVariant* packed = g_variant_ref_sink(g_variant_builder_end(&arguments));
        webkit_web_view_call_async_javascript_function(window->view, EVENT_DELIVERY_BODY, -1, packed, nullptr, nullptr,
                                                       nullptr, delivery_done, nullptr);
        g_variant_unref(packed);
    }
    return {};
}

// One message of a page: read it, check it, then run it. The window may be
// destroyed by the command it carries; `keep` holds its record meanwhile.
void WebWindows::Impl::receive(Window& window, JSCValue* message, WebKitScriptMessageReply* reply) {
    const std::shared_ptr<Window> keep = windows.at(window.label);
    PostedMessage posted = read_posted_message(message);
    Result<BridgeCall>& call = posted.call;

    const std::string what = call ? (call->kind == PageCall::Kind::Command ? "command " : "operation ") + call->name
                                  : std::string("a malformed call");
    const auto respond =
        make_script_responder(reply, jsc_value_get_context(message), std::weak_ptr<const void>(window.alive), what);
    if (!call) {
        respond(fail(call.error()));
        return;
    }

    // The calling frame's own document, as the relay stamped it: the view's
    // URI would name the top document whichever frame had called.
    const PageCall page_call{call->kind, call->name, posted.origin, window.label, posted.top_frame};
    const Result<void> granted =
        context.check_page_call ? context.check_page_call(page_call) : fail(std::string(PAGE_CALL_REFUSED));
    if (!granted) {
        respond(fail(granted.error()));
        return;
    }

    if (call->kind == PageCall::Kind::ShellOperation) {
        run_shell_operation(window, *call, respond);
        return;
    }
    CommandCall command{call->name, std::move(call->args), window.label, respond};
    bool known = false;
    try {
        known = callbacks.dispatch && callbacks.dispatch(command);
    } catch (const std::exception& error) {
        write_diagnostic("web windows: command " + call->name + " threw: " + error.what());
        std::_Exit(101);
    } catch (...) {
        write_diagnostic("web windows: command " + call->name + " threw");
        std::_Exit(101);
    }
    // The handler may have taken `respond` out of the call; ours is still here.
    if (!known) respond(fail(command_not_found(call->name)));
}

void WebWindows::Impl::run_shell_operation(Window& window, const BridgeCall& call,
                                           const std::function<void(Result<Json>)>& respond) {
    if (call.name == SHELL_EVENT_LISTEN) {
        auto subscription = parse_listen_args(call.args);
        if (!subscription) return respond(fail(subscription.error()));
        window.subscriptions[subscription->id] = std::move(subscription->event);
        return respond(Json(nullptr));
    }
    if (call.name == SHELL_EVENT_UNLISTEN) {
        auto id = parse_unlisten_args(call.args);
        if (!id) return respond(fail(id.error()));
        window.subscriptions.erase(*id);
        return respond(Json(nullptr));
    }
    respond(fail("the shell has no operation " + call.name));
}

void WebWindows::Impl::destroyed(Window& window) {
    const auto found = windows.find(window.label);
    if (found == windows.end() || found->second.get() != &window) return;
    const std::shared_ptr<Window> keep = std::move(found->second);
    windows.erase(found);

    if (window.show_fallback) g_source_remove(window.show_fallback);
    window.show_fallback = 0;
    g_signal_handlers_disconnect_by_data(window.content, &window);
    g_signal_handlers_disconnect_by_data(window.view, &window);
    g_signal_handlers_disconnect_by_data(window.window, &window);
    g_object_unref(window.content);
    window.content = nullptr;
    window.alive.reset();

    if (tearing_down) return;
    if (callbacks.raise) {
        callbacks.raise(OtherRunEvent{});
        if (windows.empty()) callbacks.raise(ExitRequested{});
    }
}

gboolean WebWindows::Impl::on_script_message(WebKitUserContentManager*, JSCValue* message,
                                             WebKitScriptMessageReply* reply, gpointer data) {
    auto* window = static_cast<Window*>(data);
    window->owner->receive(*window, message, reply);
    return TRUE;  // answered, now or later, through our own reference
}

// Only documents of the application's origin may exist in a view: every
// other navigation, of the page or of a frame in it, is refused, and no page
// opens a window of its own.
gboolean WebWindows::Impl::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                            WebKitPolicyDecisionType type, gpointer) {
    switch (type) {
        case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
            WebKitNavigationAction* action =
                webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
            const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
            if (uri && is_app_uri(uri)) return FALSE;
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
        case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
            webkit_policy_decision_ignore(decision);
            return TRUE;
        case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
            // What the view cannot show would become a download.
            if (webkit_response_policy_decision_is_mime_type_supported(WEBKIT_RESPONSE_POLICY_DECISION(decision)))
                return FALSE;
            webkit_policy_decision_ignore(decision);
            return TRUE;
    }
    return FALSE;
}

// Subscriptions belong to the document that made them.
void WebWindows::Impl::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto* window = static_cast<Window*>(data);
    if (event == WEBKIT_LOAD_COMMITTED) window->subscriptions.clear();
    // Also after a failed load: the window shows what the view has.
    if (event == WEBKIT_LOAD_FINISHED) window->owner->show(*window);
}

gboolean WebWindows::Impl::on_show_fallback(gpointer data) {
    auto* window = static_cast<Window*>(data);
    window->show_fallback = 0;
    window->owner->show(*window);
    return G_SOURCE_REMOVE;
}

// The page is gone with its process; load it once more rather than leave the window blank.
void WebWindows::Impl::on_process_ended(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                        gpointer data) {
    auto* window = static_cast<Window*>(data);
    window->subscriptions.clear();
    window->owner->show(*window);
    write_diagnostic("web windows: the page of window " + in_quotes(window->label) +
                     (reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? " ran out of memory" : " ended"));
    if (window->reloaded_after_crash) return;
    window->reloaded_after_crash = true;
    webkit_web_view_reload(view);
}

// The browser's menu (back, reload) has no place in the program's windows; text fields keep theirs.
gboolean WebWindows::Impl::on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult* hit,
                                           gpointer) {
    return !webkit_hit_test_result_context_is_editable(hit);
}

// Some window managers give no focus to a new window that stays out of the
// taskbar (openbox, for one); asked once it is mapped, they activate it.
gboolean WebWindows::Impl::on_first_map(GtkWidget* widget, GdkEvent*, gpointer data) {
    g_signal_handlers_disconnect_by_func(widget, reinterpret_cast<gpointer>(on_first_map), data);
    static_cast<Window*>(data)->owner->present(*static_cast<Window*>(data));
    return FALSE;
}

void WebWindows::Impl::on_destroy(GtkWidget*, gpointer data) {
    auto* window = static_cast<Window*>(data);
    window->owner->destroyed(*window);
}

// ---- the public face --------------------------------------------------------

WebWindows::WebWindows(const AppContext& context, WebWindowsCallbacks callbacks)
    : impl_(std::make_unique<Impl>(context, std::move(callbacks))) {}

WebWindows::~WebWindows() = default;

Result<void> WebWindows::create(const WindowSettings& settings) { return impl_->create(settings); }

bool WebWindows::has(std::string_view label) const { return impl_->find(label) != nullptr; }

Result<void> WebWindows::close(std::string_view label) {
    auto* window = impl_->find(label);
    if (!window) return fail(no_window(label));
    gtk_widget_destroy(window->window);
    return {};
}

Result<void> WebWindows::move(std::string_view label, LogicalPosition position) {
    auto* window = impl_->find(label);
    if (!window) return fail(no_window(label));
    gtk_window_move(GTK_WINDOW(window->window), static_cast<int>(std::lround(position.x)),
                    static_cast<int>(std::lround(position.y)));
    return {};
}

Result<void> WebWindows::focus(std::string_view label) {
    auto* window = impl_->find(label);
    if (!window) return fail(no_window(label));
    // A window still waiting for its page gets the focus when it is shown.
    if (window->shown) impl_->present(*window);
    return {};
}

Result<void> WebWindows::emit(std::string_view event, const Json& payload) { return impl_->emit(event, payload); }

}  // namespace quorvane
