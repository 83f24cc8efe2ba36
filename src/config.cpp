/*
 * Builds the application context from compiled-in constants. The configuration carries the
 * identity, content policy, page directory, packaging icons and the deep-link plugin entry. The
 * package description carries the parsed version. The context ties both to the page table and the
 * page-call check. build_app_context is the entry point and calls the other two.
 */
#include "config.h"

#include <stdexcept>
#include <string>

#include "icons.h"
#include "semantic_version.h"

namespace quorvane {

AppConfiguration built_in_configuration() {
    AppConfiguration config;
    config.identity = {std::string(PRODUCT_NAME), std::string(APP_VERSION), std::string(APP_IDENTIFIER)};
    config.security.content_security_policy = std::string(CONTENT_SECURITY_POLICY);
    config.page_directory = std::string(PAGE_DIRECTORY);
    config.packaging.active = PACKAGING_ACTIVE;
    for (const auto icon : PACKAGING_ICONS) config.packaging.icons.emplace_back(icon);
    Json schemes = Json::array();
    for (const auto scheme : DEEP_LINK_SCHEMES) schemes.push_back(std::string(scheme));
    // The plugin entry sits under the deep-link facility's name, nested under "desktop" and then
    // "schemes". Each entry of DEEP_LINK_SCHEMES becomes one array element, in the same order.
    config.plugins.emplace(std::string(DEEP_LINK_FACILITY_NAME), Json{{"desktop", {{"schemes", std::move(schemes)}}}});
    return config;
}

Result<PackageInfo> make_package_info(std::string_view version) {
    auto parsed = parse_semantic_version(version);
    // The parse error's text is passed on unchanged.
    if (!parsed) return fail(parsed.error());
    return PackageInfo{
        .name = std::string(PRODUCT_NAME),
        .version = std::move(*parsed),
        .authors = {},
        .description = {},
        .package_name = std::string(PACKAGE_NAME),
    };
}

AppContext build_app_context(const PageTable& pages) {
    auto package = make_package_info(APP_VERSION);
    if (!package) throw std::logic_error(package.error());
    return AppContext{
        .config = built_in_configuration(),
        .package = std::move(*package),
        .app_icon = std::nullopt,
        .default_window_icon = WINDOW_ICON,
        .tray_icon = std::nullopt,
        .check_page_call = &quorvane::check_page_call,
        .pages = PageSource(pages),
    };
}

}  // namespace quorvane
