#pragma once
// The table of the program's pages: static, read-only data generated at build
// time by tools/embed_pages (never written by hand), compiled into the program.
#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>

namespace quorvane {

// A Content-Security-Policy source for one inline script or style: its kind
// picks the directive, `source` is "'sha256-" + Base64 of the digest + "'".
struct CspHash {
    enum class Kind { Script, Style };
    Kind kind = Kind::Script;
    std::string_view source;

    constexpr bool operator==(const CspHash&) const = default;
};

// One page: its key ("/" + the path under the page folder) and the page text
// compressed with Brotli.
struct PageAsset {
    std::string_view key;
    std::span<const std::uint8_t> compressed;
};

// A page's own hashes, under the same key as its PageAsset.
struct PageHashes {
    std::string_view key;
    std::span<const CspHash> hashes;
};

// Looks `key` up in entries sorted by key (as the generator writes them);
// no allocation.
template <class Entry>
constexpr const Entry* find_by_key(std::span<const Entry> entries, std::string_view key) {
    auto it = std::lower_bound(entries.begin(), entries.end(), key,
                               [](const Entry& e, std::string_view k) { return e.key < k; });
    return it != entries.end() && it->key == key ? &*it : nullptr;
}

struct PageTable {
    std::span<const PageAsset> pages;         // sorted by key
    std::span<const CspHash> global_hashes;   // apply to every page
    std::span<const PageHashes> page_hashes;  // sorted by key
};

}  // namespace quorvane
