#pragma once
// The test pages in pages-fixture/, compressed and hashed by the same build
// step as the program's own pages.
#include "page_table.h"

namespace quorvane {

extern const PageTable FIXTURE_PAGES;

}  // namespace quorvane
