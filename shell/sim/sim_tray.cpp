// The simulated desktop's tray: image decoding, menus and icons.
#include "sim/png_stand_in.h"
#include "sim/sim_format.h"
#include "sim/sim_shell.h"

namespace quorvane {

// Runs on the caller's thread under mutex_, not through the loop, so its record carries the
// caller's thread. The record is added before the injected failure is checked, so a failed call
// still shows in the log with its error text.
Result<RgbaImage> SimShell::decode_png(std::span<const std::uint8_t> png) {
    std::lock_guard lock(mutex_);
    const auto record = add_record("decode_png", std::to_string(png.size()) + " bytes");
    if (auto failure = failures_.take("decode_png")) {
        set_error(record, *failure);
        // set_error and fail are used separately because refuse returns Result<void>, not
        // Result<RgbaImage>.
        return fail(*failure);
    }
    auto image = decode_png_size_only(png);
    // A failed read is also marked on the record, with the same error the caller receives.
    if (!image) set_error(record, image.error());
    return image;
}

Result<Menu> SimShell::make_menu(std::vector<MenuEntry> entries) {
    // The lambda captures entries by reference, which holds because call does not return until the
    // lambda has run.
    return loop_.call([&]() -> Result<Menu> {
        std::lock_guard lock(mutex_);
        const auto record = add_record("make_menu", sim_menu_ids(entries));
        if (auto failure = failures_.take("make_menu")) {
            set_error(record, *failure);
            return fail(*failure);
        }
        // The copy into menus_made_ must come before entries is moved into the result.
        menus_made_.push_back(Menu{entries});
        return Menu{std::move(entries)};
    });
}

Result<void> SimShell::create_tray_icon(std::string_view id, const RgbaImage& image, const Menu& menu) {
    return loop_.call([&]() -> Result<void> {
        std::lock_guard lock(mutex_);
        const auto record = add_record("create_tray_icon", std::string(id) + " " + std::to_string(image.width) +
                                                               "x" + std::to_string(image.height));
        // The injected failure is taken before the duplicate check, so it is consumed even when
        // the id would also clash.
        if (auto failure = failures_.take("create_tray_icon")) return refuse(record, *failure);
        for (const auto& icon : tray_icons_)
            if (icon.id == id) return refuse(record, "a tray icon with id `" + std::string(id) + "` already exists");
        tray_icons_.push_back(SimTrayIcon{std::string(id), image.width, image.height, menu});
        return {};
    });
}

bool SimShell::has_tray_icon(std::string_view id) {
    return loop_.call([&] {
        std::lock_guard lock(mutex_);
        const auto record = add_record("has_tray_icon", std::string(id));
        bool found = false;
        for (const auto& icon : tray_icons_) found = found || icon.id == id;
        // Queries take no injected failure; the outcome is appended to the detail, e.g. "tray
        // found" for id "tray".
        log_[record].detail += found ? " found" : " none";
        return found;
    });
}

Result<void> SimShell::set_tray_menu(std::string_view id, const Menu& menu) {
    return loop_.call([&]() -> Result<void> {
        std::lock_guard lock(mutex_);
        const auto record = add_record("set_tray_menu", std::string(id) + " " + sim_menu_ids(menu.entries));
        if (auto failure = failures_.take("set_tray_menu")) return refuse(record, *failure);
        for (auto& icon : tray_icons_) {
            // At most one icon matches, since create_tray_icon refuses duplicate ids.
            if (icon.id != id) continue;
            icon.menu = menu;
            // Only successful replacements enter the per-id history; an unknown id leaves it
            // unchanged.
            tray_menus_set_[icon.id].push_back(menu);
            return {};
        }
        return refuse(record, "no tray icon with id `" + std::string(id) + "`");
    });
}

std::vector<Menu> SimShell::menus_made() const {
    std::lock_guard lock(mutex_);
    return menus_made_;
}

std::optional<SimTrayIcon> SimShell::tray_icon(std::string_view id) const {
    std::lock_guard lock(mutex_);
    for (const auto& icon : tray_icons_)
        if (icon.id == id) return icon;
    return std::nullopt;
}

std::vector<Menu> SimShell::tray_menus_set(std::string_view id) const {
    std::lock_guard lock(mutex_);
    // The std::less<> comparator lets find take the string_view without building a string; an id
    // never set yields an empty list.
    const auto found = tray_menus_set_.find(id);
    return found == tray_menus_set_.end() ? std::vector<Menu>{} : found->second;
}

}  // namespace quorvane
