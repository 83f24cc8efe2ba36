#pragma once
// Start at login: a freedesktop autostart entry in the user's configuration
// folder ($XDG_CONFIG_HOME/autostart/), present while start at login is on.
#include <filesystem>
#include <string>
#include <string_view>

#include "result.h"

namespace quorvane {

struct AutostartEntry {
    std::filesystem::path file;  // the entry's path
    std::string name;            // shown by session settings
    std::filesystem::path exec;  // the program to start, an absolute path
};

// The entry for `identifier` under `config_home`, starting `exec`.
AutostartEntry autostart_entry(const std::filesystem::path& config_home, std::string_view identifier,
                               std::string_view name, const std::filesystem::path& exec);
// The desktop entry's text (desktop_entry.h: the path is quoted only where the Exec rules demand it).
std::string autostart_entry_text(const AutostartEntry& entry);

// An entry that exists and is not hidden counts as on.
Result<bool> autostart_is_on(const AutostartEntry& entry);
Result<void> write_autostart(const AutostartEntry& entry);
// Removing it is what switches it off: a hidden flag alone is not honoured by every session.
Result<void> remove_autostart(const AutostartEntry& entry);

}  // namespace quorvane
