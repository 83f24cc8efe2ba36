#pragma once
#include "page_table.h"

namespace quorvane {

// The page table this build of the page server serves.
const PageTable& served_pages();

}  // namespace quorvane
