#pragma once
// The built-in configuration: nothing is read from a file at run time.
#include <string_view>

#include "app_context.h"
#include "page_table.h"
#include "result.h"

namespace quorvane {

inline constexpr std::string_view PRODUCT_NAME = "Quorvane";
inline constexpr std::string_view APP_VERSION = "0.1.0";
inline constexpr std::string_view APP_IDENTIFIER = "com.dallomar.quorvane";
inline constexpr std::string_view PACKAGE_NAME = "quorvane-desktop";
inline constexpr std::string_view CONTENT_SECURITY_POLICY = "default-src 'self'; script-src 'self' 'unsafe-inline'";
inline constexpr std::string_view DEEP_LINK_SCHEME = "quorvane";

AppConfiguration built_in_configuration();

// The package description, with `version` read as a semantic version.
Result<PackageInfo> make_package_info(std::string_view version);

// Assembles the application context. A version that is not a semantic version
// is a fault of the build: it throws, which ends the configuration thread
// with a panic (see build_app_context_on_thread).
AppContext build_app_context(const PageTable& pages);

}  // namespace quorvane
