/*
 * Picks a Content-Type for a served page. content_type_for first asks sniff whether the content
 * begins with one of a fixed set of binary signatures. It then asks by_extension to match the
 * key's last extension against a small table, and otherwise falls back to "text/html". Both
 * helpers return an empty view for "no answer", and every view returned points at a string
 * literal.
 */
#include "content_type.h"

#include <utility>

namespace quorvane {
namespace {

// Returns an empty view when nothing matches, empty content included. The sv literals keep their
// embedded NUL bytes in the comparison, which a plain char pointer would cut short.
std::string_view sniff(std::string_view c) {
    using namespace std::string_view_literals;
    if (c.starts_with("\x89PNG\r\n\x1a\n"sv)) return "image/png";
    if (c.starts_with("\xFF\xD8\xFF"sv)) return "image/jpeg";
    if (c.starts_with("GIF87a"sv) || c.starts_with("GIF89a"sv)) return "image/gif";
    // The size check has to come first: for content shorter than 8 bytes, substr(8, 4) would throw
    // instead of returning a short view.
    if (c.size() >= 12 && c.starts_with("RIFF"sv) && c.substr(8, 4) == "WEBP"sv) return "image/webp";
    if (c.starts_with("\0\0\1\0"sv)) return "image/vnd.microsoft.icon";
    if (c.starts_with("wOFF"sv)) return "font/woff";
    if (c.starts_with("wOF2"sv)) return "font/woff2";
    if (c.starts_with("\0asm"sv)) return "application/wasm";
    if (c.starts_with("%PDF-"sv)) return "application/pdf";
    return {};
}

std::string_view by_extension(std::string_view key) {
    static constexpr std::pair<std::string_view, std::string_view> TYPES[] = {
        {".html", "text/html"},       {".htm", "text/html"},        {".css", "text/css"},
        {".js", "text/javascript"},   {".mjs", "text/javascript"},  {".json", "application/json"},
        {".svg", "image/svg+xml"},    {".png", "image/png"},        {".ico", "image/vnd.microsoft.icon"},
        {".txt", "text/plain"},       {".woff2", "font/woff2"},     {".wasm", "application/wasm"},
    };
    const auto slash = key.rfind('/');
    const auto dot = key.rfind('.');
    // A dot before the last slash belongs to a folder name. For "a.d/page" the dot is at 1 and the
    // slash at 3, so there is no extension; a key with no dot at all also gives an empty view.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
    // The extension keeps its dot and its letter case, so ".HTML" matches no entry and the caller
    // falls back to text/html.
    const std::string_view ext = key.substr(dot);
    for (const auto& [e, type] : TYPES) {
        if (e == ext) return type;
    }
    return {};
}

}  // namespace

std::string_view content_type_for(std::string_view key, std::string_view content) {
    if (auto type = sniff(content); !type.empty()) return type;
    if (auto type = by_extension(key); !type.empty()) return type;
    return "text/html";
}

}  // namespace quorvane
