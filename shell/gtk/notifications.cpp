/*
 * Wraps libnotify. init_notifications sets it up once with the sender name. show_notification
 * fails until that has run; otherwise it creates, shows and releases one notification per call and
 * turns a failed show into an error with the library's message.
 */
#include "notifications.h"

#include <string>

#include <libnotify/notify.h>

namespace quorvane {

void init_notifications(std::string_view app_name) {
    const std::string name(app_name);
    // Connects nothing yet: a missing service shows at the first notification.
    if (!notify_is_initted()) notify_init(name.c_str());
}

Result<void> show_notification(std::string_view title, std::string_view body) {
    if (!notify_is_initted()) return fail("notifications are not initialised");
    const std::string t(title), b(body);
    NotifyNotification* note = notify_notification_new(t.c_str(), b.c_str(), nullptr);
    GError* error = nullptr;
    const gboolean shown = notify_notification_show(note, &error);
    g_object_unref(note);
    if (!shown) {
        // A failed show may come with no GError; a fixed text is used then.
        std::string text = error != nullptr ? error->message : "the notification was not shown";
        g_clear_error(&error);
        return fail(text);
    }
    return {};
}

}  // namespace quorvane
