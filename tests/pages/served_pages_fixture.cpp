/*
 * Makes served_pages() return the FIXTURE_PAGES test table.
 */
#include "served_pages.h"

namespace quorvane {

extern const PageTable FIXTURE_PAGES;

const PageTable& served_pages() { return FIXTURE_PAGES; }

}  // namespace quorvane
