#pragma once
// Desktop notifications through the notification service (libnotify). Any thread.
#include <string_view>

#include "result.h"

namespace quorvane {

// Once, before the first notification; the name is what the service shows as the sender.
void init_notifications(std::string_view app_name);
// Shown once; the service's refusal (e.g. no service on the bus) is the error.
Result<void> show_notification(std::string_view title, std::string_view body);

}  // namespace quorvane
