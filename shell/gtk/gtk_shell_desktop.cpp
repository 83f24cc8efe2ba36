// The Linux desktop's facilities as the program calls them: what belongs on
// the event loop is carried there, the rest runs on the caller's thread.
#include <gtk/gtk.h>

#include "browser.h"
#include "gtk_shell.h"
#include "notifications.h"
#include "secret_store.h"
#include "tray_icon.h"
#include "web_windows.h"
#include "x11_hotkey.h"
#include "x11_input.h"

namespace quorvane {
namespace {

// The error given while the parts made by build() are null; run() resets windows_, tray_ and
// hotkeys_ after the loop ends, so calls made then also get it.
const std::string NOT_BUILT = "the desktop shell is not built yet";

// Runs `use` with a part of the desktop on the event loop; fails while the shell is not built.
template <class Part, class Use>
Result<void> use_on_loop(Shell& shell, const std::unique_ptr<Part>& part, Use use) {
    // The null check runs inside the task on the loop, so it sees the pointer in the same state as
    // the loop's own reset of it in run().
    return run_on_event_loop_and_wait(shell, [&]() -> Result<void> {
        if (!part) return fail(NOT_BUILT);
        return use(*part);
    });
}

}  // namespace

// ---- windows and screens ----

Result<void> GtkShell::create_window(const WindowSettings& settings) {
    // WebWindows is touched only on the loop thread, whichever thread calls this.
    return use_on_loop(*this, windows_, [&](WebWindows& windows) { return windows.create(settings); });
}

// Gives false, not an error, before build() and after run() has returned.
bool GtkShell::has_window(std::string_view label) {
    return run_on_event_loop_and_wait(*this, [&] { return windows_ && windows_->has(label); });
}

Result<void> GtkShell::close_window(std::string_view label) {
    return use_on_loop(*this, windows_, [&](WebWindows& windows) { return windows.close(label); });
}

Result<void> GtkShell::set_window_position(std::string_view label, LogicalPosition position) {
    return use_on_loop(*this, windows_, [&](WebWindows& windows) { return windows.move(label, position); });
}

Result<void> GtkShell::focus_window(std::string_view label) {
    return use_on_loop(*this, windows_, [&](WebWindows& windows) { return windows.focus(label); });
}

// Runs on the caller's thread without going to the loop. input_ is set by build() and the shown
// code never resets it.
Result<PhysicalPosition> GtkShell::cursor_position() {
    if (!input_) return fail(NOT_BUILT);
    return input_->cursor_position();
}

// GDK gives logical rectangles; the program works in physical pixels.
std::vector<Monitor> GtkShell::monitors() {
    // Example: a monitor at (1920, 0) sized 1920x1080 with scale 2 becomes x 3840, y 0, 3840x2160,
    // scale_factor 2.0. With no default display the list is empty.
    return run_on_event_loop_and_wait(*this, [&] {
        std::vector<Monitor> found;
        GdkDisplay* display = gdk_display_get_default();
        if (display == nullptr) return found;
        for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i) {
            GdkMonitor* monitor = gdk_display_get_monitor(display, i);
            GdkRectangle area;
            gdk_monitor_get_geometry(monitor, &area);
            const int scale = gdk_monitor_get_scale_factor(monitor);
            // The model may be null; the name is then empty.
            const char* model = gdk_monitor_get_model(monitor);
            found.push_back(Monitor{
                .x = area.x * scale,
                .y = area.y * scale,
                .width = static_cast<std::uint32_t>(area.width * scale),
                .height = static_cast<std::uint32_t>(area.height * scale),
                .scale_factor = static_cast<double>(scale),
                .name = model != nullptr ? model : "",
            });
        }
        return found;
    });
}

Result<void> GtkShell::emit(std::string_view event, const Json& payload) {
    return use_on_loop(*this, windows_, [&](WebWindows& windows) { return windows.emit(event, payload); });
}

// ---- tray ----

Result<RgbaImage> GtkShell::decode_png(std::span<const std::uint8_t> png) { return decode_png_image(png); }

// No GTK work is needed, so this never goes to the loop and never fails.
Result<Menu> GtkShell::make_menu(std::vector<MenuEntry> entries) { return Menu{std::move(entries)}; }

// Fails with NOT_BUILT until build() has created the tray.
Result<void> GtkShell::create_tray_icon(std::string_view id, const RgbaImage& image, const Menu& menu) {
    return use_on_loop(*this, tray_, [&](TrayIcons& tray) { return tray.create(id, image, menu); });
}

// Gives false before build() and after run() has returned.
bool GtkShell::has_tray_icon(std::string_view id) {
    return run_on_event_loop_and_wait(*this, [&] { return tray_ && tray_->has(id); });
}

Result<void> GtkShell::set_tray_menu(std::string_view id, const Menu& menu) {
    return use_on_loop(*this, tray_, [&](TrayIcons& tray) { return tray.set_menu(id, menu); });
}

// Runs on the caller's thread. It fails until init_notifications has been called, which happens
// only when a NotificationFacility was added before build().
Result<void> GtkShell::notify(std::string_view title, std::string_view body) { return show_notification(title, body); }

// ---- clipboard: X11 asks the owner for the text at paste time, so this
// process stays the CLIPBOARD selection's owner while it runs ----

bool GtkShell::open_clipboard() {
    // Only sets the flag on the loop thread; since the assignment yields true, this always returns
    // true.
    return run_on_event_loop_and_wait(*this, [&] { return clipboard_open_ = true; });
}

// Fails unless open_clipboard() came first. The text's length is passed explicitly, so the view
// needs no terminating nul.
Result<void> GtkShell::set_clipboard_text(std::string_view text) {
    return run_on_event_loop_and_wait(*this, [&]() -> Result<void> {
        if (!clipboard_open_) return fail("the clipboard is not open");
        GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
        if (clipboard == nullptr) return fail("no clipboard on this display");
        gtk_clipboard_set_text(clipboard, text.data(), static_cast<gint>(text.size()));
        return {};
    });
}

// Clears only the flag; the text already set stays offered to other programs.
void GtkShell::close_clipboard() {
    run_on_event_loop_and_wait(*this, [&] { clipboard_open_ = false; });
}

// ---- focus and synthesised input ----

WindowHandle GtkShell::foreground_window() { return input_ ? input_->foreground_window() : 0; }

// Gives false before build() has created input_.
bool GtkShell::set_foreground_window(WindowHandle window) { return input_ && input_->set_foreground_window(window); }

// Returns the count reported by input_, or 0 before build().
std::size_t GtkShell::send_key_inputs(std::span<const KeyInput> inputs) {
    return input_ ? input_->send_key_inputs(inputs) : 0;
}

// hotkeys_ exists only if a GlobalShortcutFacility was added before build(). The handler is moved
// into the hotkey set on the loop thread.
Result<void> GtkShell::register_hotkey(const Hotkey& hotkey, std::function<void(HotkeyState)> handler) {
    return run_on_event_loop_and_wait(*this, [&]() -> Result<void> {
        if (!hotkeys_) return fail("the global shortcut facility is not initialised");
        return hotkeys_->add(hotkey, std::move(handler));
    });
}

// ---- start at login ----

Result<bool> GtkShell::autostart_enabled() {
    // autostart_ is set only by an AutostartFacility during build(); these three calls run on the
    // caller's thread.
    if (!autostart_) return fail("the autostart facility is not initialised");
    return autostart_is_on(*autostart_);
}

Result<void> GtkShell::enable_autostart() {
    if (!autostart_) return fail("the autostart facility is not initialised");
    return write_autostart(*autostart_);
}

Result<void> GtkShell::disable_autostart() {
    if (!autostart_) return fail("the autostart facility is not initialised");
    return remove_autostart(*autostart_);
}

// ---- credential store, browser, data folder ----

Result<std::string> GtkShell::read_credential(std::string_view service, std::string_view account) {
    // The credential calls run on the caller's thread, not on the loop.
    return read_secret(service, account);
}

Result<void> GtkShell::write_credential(std::string_view service, std::string_view account, std::string_view secret) {
    return write_secret(service, account, secret);
}

Result<void> GtkShell::delete_credential(std::string_view service, std::string_view account) {
    return delete_secret(service, account);
}

Result<void> GtkShell::open_url(std::string_view url) { return open_in_default_handler(url); }

// The user's XDG data directory itself (XDG_DATA_HOME, or ~/.local/share by default), not a folder
// for this program; this never fails.
Result<std::filesystem::path> GtkShell::app_data_dir() { return std::filesystem::path(g_get_user_data_dir()); }

}  // namespace quorvane
