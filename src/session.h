#pragma once
#include "app.h"
#include "runtime.h"

namespace quorvane {

// At start: the stored credentials, a refresh, the tray menu and the refresh loop.
Task<void> restore_session(App& app);
// The tray's Refresh.
Task<void> tray_refresh(App& app);

// Whether a sign-out empties the cached list: the refresh loop's keeps it.
enum class SnippetList { Clear, Keep };

// Sign-out: credentials deleted, token, salt, key and list cleared, loop
// stopped, tray menu rebuilt, setup window opened.
void end_session(App& app, SnippetList list = SnippetList::Clear);

}  // namespace quorvane
