#pragma once
// The wire form of snippet list pages, built as text so that raw items can be
// spliced in byte for byte.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quorvane::standin {

struct SnippetSpec;
struct SealedContent;

std::string snippet_item_json(std::int64_t id, const SnippetSpec& spec, const SealedContent& sealed);

std::string page_body(std::span<const std::string> items, const std::optional<std::string>& next_cursor);

// Cursor texts hold a space, "/", "+", "&", "=" and a non-ASCII letter so that
// a client which does not form-encode them sends something else.
std::string page_cursor(int page, std::size_t offset);
std::string repeated_cursor();

}  // namespace quorvane::standin
