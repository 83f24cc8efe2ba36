#pragma once
// The shell's view of the page table: what every desktop backend asks of it
// when a web view requests a page.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "page_table.h"

namespace quorvane {

class Shell;

class PageSource {
public:
    explicit PageSource(PageTable table) : table_(table) {}

    // Nothing to get ready: the table is static data.
    void prepare(Shell&) const {}
    // The page's text for an exact key; none when the key is absent or its
    // bytes do not decompress. Decompresses on every call: nothing is cached.
    std::optional<std::string> get(std::string_view key) const;
    // Every page with its compressed bytes, in table order.
    std::span<const PageAsset> list() const { return table_.pages; }
    // The page's own hashes, then the global ones.
    std::vector<CspHash> hashes(std::string_view key) const;

    const PageTable& table() const { return table_; }

private:
    PageTable table_;
};

}  // namespace quorvane
