#pragma once
// The values of freedesktop desktop entries that the program writes: the start
// at login entry, and the installed entry that makes it the handler of its URL
// scheme (written by a build-time tool, so nothing here uses GTK).
#include <filesystem>
#include <string>
#include <string_view>

namespace quorvane {

// A value of type string: backslash, newline, tab and carriage return escaped,
// and a leading space, which readers would otherwise drop.
std::string desktop_entry_string(std::string_view value);

// The Exec value that starts `program` (an absolute path), followed by
// `field_codes` when there are any (e.g. "%u"). The path is quoted only when it
// holds a character the Exec rules reserve: xdg-open without a recognised
// desktop takes the quotes of a quoted program for part of its name.
std::string desktop_entry_exec(const std::filesystem::path& program, std::string_view field_codes = {});

}  // namespace quorvane
