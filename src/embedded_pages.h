#pragma once
#include "page_table.h"

namespace quorvane {

// The pages under setup-window/, compressed with their script hashes by the
// build step (tools/embed_pages); defined by the quorvane_pages_data library.
extern const PageTable EMBEDDED_PAGES;

}  // namespace quorvane
