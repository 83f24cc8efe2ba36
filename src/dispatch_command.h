#pragma once
#include "app.h"
#include "shell.h"

namespace quorvane {

// The shell's command handler for the pages' eight commands. Names are
// compared whole and case-sensitively; for any other name it returns false
// and leaves the call to the shell. A command's arguments are taken before
// its handler runs, so a refused argument takes no lock and changes nothing.
// paste_snippet and submit_vault_password move the whole call into a detached
// task and are answered from there.
bool dispatch_command(App& app, CommandCall& call);

}  // namespace quorvane
