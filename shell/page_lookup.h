#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "page_source.h"

namespace quorvane {

struct FoundPage {
    std::string key;   // the table key that answered, e.g. "/picker-window/index.html"
    std::string text;  // decompressed
};

// Finds the page for a request path (without query or fragment): one trailing
// "/" dropped, percent-decoded, one leading "/" dropped, "" read as
// "index.html"; then the first of PATH, PATH.html, PATH/index.html and
// index.html that the source has. None only when even index.html is missing
// or damaged.
std::optional<FoundPage> find_page(const PageSource& pages, std::string_view request_path);

}  // namespace quorvane
