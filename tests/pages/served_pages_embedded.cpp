/*
 * Makes served_pages() return the embedded page table.
 */
#include "embedded_pages.h"
#include "served_pages.h"

namespace quorvane {

const PageTable& served_pages() { return EMBEDDED_PAGES; }

}  // namespace quorvane
