/*
 * Prepares an HTML page for serving. It refuses pages that already hold a reserved placeholder,
 * then writes the style-nonce placeholder into each style element. It then rescans the stamped
 * text and hashes each inline script body.
 */
#include "page_build.h"

#include <openssl/sha.h>

#include "base64.h"
#include "html_scan.h"
#include "page_placeholders.h"

namespace quorvane::tools {
namespace {

Result<std::string> stamp_style_nonces(std::string_view html) {
    auto elements = scan_script_and_style(html);
    if (!elements) return fail(elements.error());
    // Each style element gets this whole attribute text; an existing nonce attribute is replaced
    // in full, so its old value is dropped.
    const std::string nonce = "nonce=\"" + std::string(STYLE_NONCE_PLACEHOLDER) + "\"";
    std::string out(html);
    // Back to front, so the offsets of the elements still to do stay valid.
    for (auto it = elements->rbegin(); it != elements->rend(); ++it) {
        if (it->name != "style") continue;
        if (const HtmlAttribute* existing = it->attribute("nonce")) {
            out.replace(existing->begin, existing->end - existing->begin, nonce);
        } else {
            out.insert(it->name_end, " " + nonce);
        }
    }
    return out;
}

}  // namespace

std::string sha256_source(std::string_view text) {
    std::uint8_t digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
    return "'sha256-" + base64_encode(digest) + "'";
}

Result<BuiltPage> build_page(std::string_view html) {
    for (std::string_view placeholder : {STYLE_NONCE_PLACEHOLDER, SCRIPT_NONCE_PLACEHOLDER}) {
        if (html.find(placeholder) != std::string_view::npos) {
            return fail("the page contains the reserved text " + std::string(placeholder));
        }
    }
    auto text = stamp_style_nonces(html);
    if (!text) return fail(text.error());

    // The page is scanned again because the inserted attributes moved every offset found in the
    // first scan.
    BuiltPage page{std::move(*text), {}};
    auto elements = scan_script_and_style(page.text);
    if (!elements) return fail(elements.error());
    for (const auto& e : *elements) {
        if (e.name != "script" || e.attribute("src")) continue;
        page.script_hashes.push_back(
            sha256_source(std::string_view(page.text).substr(e.tag_end, e.content_end - e.tag_end)));
    }
    return page;
}

}  // namespace quorvane::tools
