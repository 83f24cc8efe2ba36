#pragma once
// The application context the shell is built from: the program's identity,
// its security policy, the facilities' settings, its package description, its
// icons, what pages may call, and the pages themselves.
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "page_source.h"
#include "permissions.h"
#include "shell.h"

namespace quorvane {

// The name under which the deep-link facility finds its settings.
inline constexpr std::string_view DEEP_LINK_FACILITY_NAME = "deep-link";

struct SemanticVersion {
    std::uint64_t major = 0, minor = 0, patch = 0;
    std::string pre_release;     // empty when absent
    std::string build_metadata;  // empty when absent

    bool operator==(const SemanticVersion&) const = default;
};

struct AppIdentity {
    std::string product_name;
    std::string version;
    std::string identifier;

    bool operator==(const AppIdentity&) const = default;
};

struct SecuritySettings {
    // Sent with every page; the shell adds each page's own style and script sources.
    std::string content_security_policy;

    bool operator==(const SecuritySettings&) const = default;
};

struct PackagingSettings {
    bool active = false;
    std::vector<std::string> icons;  // relative to the configuration's folder

    bool operator==(const PackagingSettings&) const = default;
};

struct AppConfiguration {
    AppIdentity identity;
    SecuritySettings security;
    std::string page_directory;  // relative to the configuration's folder
    PackagingSettings packaging;
    // A facility's name to its settings; a facility without an entry has none.
    std::map<std::string, Json, std::less<>> plugins;

    bool operator==(const AppConfiguration&) const = default;
};

struct PackageInfo {
    std::string name;
    SemanticVersion version;
    std::string authors;
    std::string description;
    std::string package_name;

    bool operator==(const PackageInfo&) const = default;
};

struct AppContext {
    AppConfiguration config;
    PackageInfo package;
    std::optional<RgbaImage> app_icon;                  // none: the desktop's default
    std::span<const std::uint8_t> default_window_icon;  // 16 x 16 RGBA, static data
    std::optional<RgbaImage> tray_icon;                 // none: the setup hook supplies it
    // Checked by the shell for every call a page makes.
    Result<void> (*check_page_call)(const PageCall& call) = nullptr;
    PageSource pages;
};

}  // namespace quorvane
