/*
 * Serves pages from the static table: it decompresses a page's Brotli bytes on each request and
 * merges the page's own CSP hashes with the global ones.
 */
#include "page_source.h"

#include "brotli_decode.h"

namespace quorvane {

std::optional<std::string> PageSource::get(std::string_view key) const {
    const PageAsset* asset = find_by_key(table_.pages, key);
    if (!asset) return std::nullopt;
    auto text = brotli_decompress(asset->compressed);
    if (!text) return std::nullopt;
    return std::move(*text);
}

std::vector<CspHash> PageSource::hashes(std::string_view key) const {
    std::vector<CspHash> all;
    if (const PageHashes* own = find_by_key(table_.page_hashes, key)) {
        all.assign(own->hashes.begin(), own->hashes.end());
    }
    // The global hashes are added even when the page has no hash entry of its own, so such a page
    // still gets them.
    all.insert(all.end(), table_.global_hashes.begin(), table_.global_hashes.end());
    return all;
}

}  // namespace quorvane
