#pragma once
#include <string>
#include <string_view>

#include "result.h"

namespace quorvane {

// 301, 302, 303, 307 and 308: answers whose Location the client follows.
bool is_redirect_status(int status);

// The absolute address a Location header points to, resolved against the
// address that answered; only https targets can be followed: a plain-text hop
// would give away the request, token included, and whatever answers it.
Result<std::string> resolve_redirect(std::string_view from, std::string_view location);

// Whether two absolute addresses name the same host and port (the port
// defaulting by scheme); credentials are not carried to another one.
bool same_origin_host(std::string_view a, std::string_view b);

// Parses an absolute URL and gives it back normalised, or the parser's description of the fault.
Result<std::string> parse_absolute_url(std::string_view text);

}  // namespace quorvane
