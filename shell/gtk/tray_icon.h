#pragma once
// The tray: Ayatana AppIndicator icons with their menus, replaced whole.
// Every member runs on the event loop only; the shell marshals there.
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "shell.h"

namespace quorvane {

// PNG bytes to RGBA pixels (gdk-pixbuf); any thread.
Result<RgbaImage> decode_png_image(std::span<const std::uint8_t> png);

class TrayIcons {
public:
    // `on_click` gets the clicked item's id, on the event loop.
    explicit TrayIcons(std::function<void(std::string id)> on_click);
    ~TrayIcons();
    TrayIcons(const TrayIcons&) = delete;
    TrayIcons& operator=(const TrayIcons&) = delete;

    // An id that an icon has already is refused.
    Result<void> create(std::string_view id, const RgbaImage& image, const Menu& menu);
    bool has(std::string_view id) const;
    Result<void> set_menu(std::string_view id, const Menu& menu);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace quorvane
