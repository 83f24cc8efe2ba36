#pragma once
// The built-in configuration, compiled in from app-config/: nothing is read
// from a file at run time.
#include <string_view>

#include "app_config.h"
#include "app_context.h"
#include "page_table.h"
#include "result.h"

namespace quorvane {

// The values themselves come from app-config/quorvane.json (app_config.h).
inline constexpr std::string_view DEEP_LINK_SCHEME = DEEP_LINK_SCHEMES[0];

AppConfiguration built_in_configuration();

// The package description, with `version` read as a semantic version.
Result<PackageInfo> make_package_info(std::string_view version);

// Assembles the application context. A version that is not a semantic version
// is a fault of the build: it throws, which ends the configuration thread
// with a panic (see build_app_context_on_thread).
AppContext build_app_context(const PageTable& pages);

}  // namespace quorvane
