/*
 * Helpers for emitting generated C++ source: quoting text as a string literal, formatting bytes as
 * an array body, and writing a file only when its content changes. write_if_changed uses read_file
 * to compare first, then writes a temporary file and renames it over the target.
 */
#include "cpp_output.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace quorvane::tools {

// Bytes outside printable ASCII become three-digit octal escapes, e.g. 0x0A gives \012; an octal
// escape stops after three digits, so a following digit cannot extend it as it would a hex escape.
std::string cpp_string_literal(std::string_view text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\%03o", c);
            out += esc;
        }
    }
    return out + "\"";
}

std::string cpp_byte_list(std::span<const std::uint8_t> bytes) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02x,", bytes[i]);
        // Every 16th byte, starting with the first, begins a new line indented by four spaces;
        // empty input yields just "\n".
        out += (i % 16 == 0) ? "\n    " : " ";
        out += hex;
    }
    return out + "\n";
}

Result<std::string> read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail("cannot open " + path.string());
    std::ostringstream content;
    content << in.rdbuf();
    // Only bad() counts as a read failure here; an empty file still yields an empty string.
    if (in.bad()) return fail("cannot read " + path.string());
    return std::move(content).str();
}

Result<void> write_if_changed(const std::filesystem::path& path, std::string_view content) {
    // An identical file is left untouched, keeping its timestamp.
    if (auto old = read_file(path); old && *old == content) return {};
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    const auto temp = std::filesystem::path(path.string() + ".tmp");
    {
        // The content goes to path.tmp first and is renamed over path only after a successful
        // flush, so a failed write leaves the old file as it was.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        if (!out.flush()) return fail("cannot write " + temp.string());
    }
    std::filesystem::rename(temp, path, ec);
    if (ec) return fail("cannot rename " + temp.string() + ": " + ec.message());
    return {};
}

}  // namespace quorvane::tools
