#pragma once
// Just enough of HTML's tokenizer to find <script> and <style> elements the
// way a browser does: comments, end tags and the raw text of script, style,
// textarea and title elements are skipped, so a "<style" inside a script or a
// comment is not taken for an element.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace quorvane::tools {

struct HtmlAttribute {
    std::string name;  // lower case
    std::size_t begin = 0, end = 0;  // the whole attribute, name to end of value
    bool has_value = false;
    std::string value;  // unquoted
};

struct RawTextElement {
    std::string name;  // "script" or "style"
    std::size_t tag_begin = 0;   // at "<"
    std::size_t name_end = 0;    // just after the tag name
    std::size_t tag_end = 0;     // just after ">" of the start tag
    std::size_t content_end = 0; // at "</" of the end tag
    std::vector<HtmlAttribute> attributes;

    const HtmlAttribute* attribute(std::string_view name) const;
};

// Every script and style element in document order. Fails on a start tag
// without ">" or a script or style element without its end tag.
Result<std::vector<RawTextElement>> scan_script_and_style(std::string_view html);

}  // namespace quorvane::tools
