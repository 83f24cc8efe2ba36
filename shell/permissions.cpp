/*
 * Grants a call only when both the caller test and the call test hold; every failure returns the
 * same refusal text.
 */
#include "permissions.h"

#include <algorithm>
#include <iterator>
#include <string>

namespace quorvane {

Result<void> check_page_call(const PageCall& call) {
    const bool own_page = call.top_frame && call.origin == APP_ORIGIN &&
                          std::find(std::begin(PAGE_WINDOWS), std::end(PAGE_WINDOWS), call.window) !=
                              std::end(PAGE_WINDOWS);
    // A command passes whatever its name; any other call passes only under the listen or unlisten
    // name.
    const bool allowed = call.kind == PageCall::Kind::Command ||
                         call.name == SHELL_EVENT_LISTEN || call.name == SHELL_EVENT_UNLISTEN;
    if (own_page && allowed) return {};
    return fail(std::string(PAGE_CALL_REFUSED));
}

}  // namespace quorvane
