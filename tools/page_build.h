#pragma once
// What the build step does to one HTML page before it is compressed into the
// page table.
#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace quorvane::tools {

struct BuiltPage {
    std::string text;                        // the page as it is stored and served
    std::vector<std::string> script_hashes;  // "'sha256-…'" of each inline script, in page order
};

// Gives every <style> element the style-nonce placeholder as its nonce
// attribute, then hashes the text of every inline <script> (one without src)
// as it stands in the final page. A page that already contains a placeholder
// text is refused: the server would take it for one of ours.
Result<BuiltPage> build_page(std::string_view html);

// "'sha256-" + standard Base64 of the SHA-256 of `text` + "'".
std::string sha256_source(std::string_view text);

}  // namespace quorvane::tools
