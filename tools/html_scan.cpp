/*
 * Scans HTML for script and style elements, reporting each with the byte offsets of its tag, name
 * and content plus its parsed attributes. The scan jumps from one "<" to the next: comments and
 * anything not followed by a letter are skipped, and other start tags are read by read_start_tag.
 * For script, style, textarea and title, find_end_tag skips the raw content so markup inside it is
 * not read as tags; only script and style are recorded.
 */
#include "html_scan.h"

namespace quorvane::tools {
namespace {

// HTML's white space set, which includes form feed but not vertical tab.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowered(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = lower(c);
    return out;
}

// The position of the end tag "</name" (any case, followed by white space,
// "/" or ">") at or after `from`, or npos.
std::size_t find_end_tag(std::string_view html, std::string_view name, std::size_t from) {
    // Example: for name "script", "</SCRIPT>" matches, but "</scripts>" does not, because the byte
    // after the name must be space, "/", ">" or the end of the input.
    for (std::size_t at = html.find("</", from); at != std::string_view::npos; at = html.find("</", at + 2)) {
        const std::size_t after = at + 2 + name.size();
        // Once "</" plus the name no longer fits, no later occurrence can fit either.
        if (after > html.size()) return std::string_view::npos;
        if (lowered(html.substr(at + 2, name.size())) != name) continue;
        if (after == html.size() || is_space(html[after]) || html[after] == '/' || html[after] == '>') return at;
    }
    return std::string_view::npos;
}

struct StartTag {
    std::string name;
    std::size_t name_end = 0, end = 0;
    std::vector<HtmlAttribute> attributes;
};

// Reads the start tag whose "<" is at `at`; fails when it has no ">".
Result<StartTag> read_start_tag(std::string_view html, std::size_t at) {
    StartTag tag;
    std::size_t i = at + 1;
    while (i < html.size() && !is_space(html[i]) && html[i] != '/' && html[i] != '>') ++i;
    // Tag names are lower-cased so comparisons with "script" and the like are case-insensitive.
    tag.name = lowered(html.substr(at + 1, i - at - 1));
    tag.name_end = i;
    for (;;) {
        while (i < html.size() && (is_space(html[i]) || html[i] == '/')) ++i;
        if (i >= html.size()) return fail("start tag <" + tag.name + "> at byte " + std::to_string(at) + " has no '>'");
        if (html[i] == '>') break;
        HtmlAttribute attr;
        attr.begin = i;
        const std::size_t name_begin = i++;  // a first "=" belongs to the name
        while (i < html.size() && !is_space(html[i]) && html[i] != '/' && html[i] != '>' && html[i] != '=') ++i;
        attr.name = lowered(html.substr(name_begin, i - name_begin));
        std::size_t j = i;
        while (j < html.size() && is_space(html[j])) ++j;
        if (j < html.size() && html[j] == '=') {
            ++j;
            while (j < html.size() && is_space(html[j])) ++j;
            attr.has_value = true;
            if (j < html.size() && (html[j] == '"' || html[j] == '\'')) {
                // A quoted value runs to the next matching quote, so a ">" inside it does not end
                // the tag.
                const std::size_t close = html.find(html[j], j + 1);
                if (close == std::string_view::npos) {
                    return fail("attribute value in <" + tag.name + "> at byte " + std::to_string(at) + " is not closed");
                }
                attr.value = std::string(html.substr(j + 1, close - j - 1));
                i = close + 1;
            } else {
                const std::size_t start = j;
                while (j < html.size() && !is_space(html[j]) && html[j] != '>') ++j;
                attr.value = std::string(html.substr(start, j - start));
                i = j;
            }
        }
        attr.end = i;
        tag.attributes.push_back(std::move(attr));
    }
    // end points just past ">", where content and further scanning begin.
    tag.end = i + 1;
    return tag;
}

}  // namespace

const HtmlAttribute* RawTextElement::attribute(std::string_view wanted) const {
    for (const auto& a : attributes) {
        if (a.name == wanted) return &a;  // the first one counts, as in a browser
    }
    return nullptr;
}

Result<std::vector<RawTextElement>> scan_script_and_style(std::string_view html) {
    std::vector<RawTextElement> found;
    std::size_t i = 0;
    while ((i = html.find('<', i)) != std::string_view::npos) {
        if (html.substr(i).starts_with("<!--")) {
            const std::size_t end = html.find("-->", i + 4);
            // An unclosed comment swallows the rest of the input, ending the scan without error.
            i = end == std::string_view::npos ? html.size() : end + 3;
            continue;
        }
        if (i + 1 >= html.size() || !is_alpha(html[i + 1])) {  // end tags, <!DOCTYPE>, <?...>, a lone "<"
            ++i;
            continue;
        }
        auto tag = read_start_tag(html, i);
        if (!tag) return fail(tag.error());
        const bool raw = tag->name == "script" || tag->name == "style";
        if (raw || tag->name == "textarea" || tag->name == "title") {
            const std::size_t close = find_end_tag(html, tag->name, tag->end);
            if (close == std::string_view::npos) {
                // Only script and style need their end tag; an unclosed textarea or title is
                // treated as ordinary text and scanning resumes after its start tag.
                if (raw) return fail("<" + tag->name + "> at byte " + std::to_string(i) + " has no end tag");
                i = tag->end;
                continue;
            }
            if (raw) {
                found.push_back({tag->name, i, tag->name_end, tag->end, close, std::move(tag->attributes)});
            }
            // Resuming at the end tag's name is enough: no "<" occurs before the next tag, so the
            // rest of the end tag is passed over.
            i = close + 2;
        } else {
            i = tag->end;
        }
    }
    return found;
}

}  // namespace quorvane::tools
