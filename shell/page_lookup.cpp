/*
 * Turns a request path into a page key by trimming and percent-decoding it, then trying candidate
 * keys in a fixed order so that a missing page still falls back to index.html.
 */
#include "page_lookup.h"

#include <array>

#include "percent_decode.h"

namespace quorvane {

std::optional<FoundPage> find_page(const PageSource& pages, std::string_view request_path) {
    if (request_path.ends_with('/')) request_path.remove_suffix(1);
    std::string path = percent_decode_lossy(request_path);
    if (path.starts_with('/')) path.erase(0, 1);
    if (path.empty()) path = "index.html";

    // For "/picker-window/" the path becomes "picker-window", so this tries "/picker-window",
    // "/picker-window.html", "/picker-window/index.html", then "/index.html".
    const std::array<std::string, 4> tries = {path, path + ".html", path + "/index.html", "index.html"};
    for (const std::string& name : tries) {
        std::string key = "/" + name;
        if (auto text = pages.get(key)) return FoundPage{std::move(key), std::move(*text)};
    }
    return std::nullopt;
}

}  // namespace quorvane
