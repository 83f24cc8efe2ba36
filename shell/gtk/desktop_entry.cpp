#include "desktop_entry.h"

namespace quorvane {
namespace {

// An Exec argument holding any of these has to be quoted.
constexpr std::string_view RESERVED = " \t\n\"'\\><~|&;$*?#()`";

// Inside quotes four characters take a backslash; "%" is doubled, quoted or not,
// as it would begin a field code.
std::string exec_argument(std::string_view arg) {
    const bool quoted = arg.empty() || arg.find_first_of(RESERVED) != std::string_view::npos;
    std::string out = quoted ? "\"" : "";
    for (const char c : arg) {
        if (quoted && (c == '"' || c == '`' || c == '$' || c == '\\')) out += '\\';
        out += c;
        if (c == '%') out += '%';
    }
    return quoted ? out + '"' : out;
}

}  // namespace

std::string desktop_entry_string(std::string_view value) {
    std::string out;
    for (const char c : value) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            case ' ': out += out.empty() ? "\\s" : " "; break;
            default: out += c;
        }
    }
    return out;
}

// The string escapes apply over the quoting: a backslash added by the quoting is doubled again.
std::string desktop_entry_exec(const std::filesystem::path& program, std::string_view field_codes) {
    std::string command = exec_argument(program.string());
    if (!field_codes.empty()) command += " " + std::string(field_codes);
    return desktop_entry_string(command);
}

}  // namespace quorvane
