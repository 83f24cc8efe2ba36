#include "x11_hotkey.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <gdk/gdk.h>
#include <gdk/gdkx.h>

#include <string>
#include <vector>

#include "hotkey_grab.h"
#include "hotkey_repeat_filter.h"

namespace quorvane {
namespace {

struct Registration {
    Hotkey hotkey;
    KeyCode keycode = 0;
    unsigned modifiers = 0;
    unsigned num_lock = 0;
    std::vector<unsigned> variants;
    HotkeyRepeatFilter repeat;
    std::function<void(HotkeyState)> handler;
};

// The modifier bit that the NumLock key is mapped to; 0 when none is.
unsigned num_lock_mask(Display* display) {
    const KeyCode num_lock = XKeysymToKeycode(display, XK_Num_Lock);
    if (num_lock == 0) return 0;
    XModifierKeymap* map = XGetModifierMapping(display);
    if (map == nullptr) return 0;
    unsigned mask = 0;
    for (int modifier = 0; modifier < 8 && mask == 0; ++modifier)
        for (int slot = 0; slot < map->max_keypermod; ++slot)
            if (map->modifiermap[modifier * map->max_keypermod + slot] == num_lock) {
                mask = 1u << modifier;
                break;
            }
    XFreeModifiermap(map);
    return mask;
}

}  // namespace

struct X11Hotkeys::Impl {
    GdkDisplay* gdk_display = nullptr;  // null when GDK does not run on X11
    Display* display = nullptr;
    GdkWindow* root = nullptr;
    Window xroot = 0;
    bool filtering = false;
    std::vector<std::unique_ptr<Registration>> registrations;  // stable addresses for the handlers

    // The X error code of the grab, 0 when it was made (the trap's pop waits for the answer).
    int grab(KeyCode keycode, unsigned modifiers) {
        gdk_x11_display_error_trap_push(gdk_display);
        XGrabKey(display, keycode, modifiers, xroot, False, GrabModeAsync, GrabModeAsync);
        XSync(display, False);
        return gdk_x11_display_error_trap_pop(gdk_display);
    }

    void ungrab(KeyCode keycode, const std::vector<unsigned>& variants) {
        gdk_x11_display_error_trap_push(gdk_display);
        for (const unsigned modifiers : variants) XUngrabKey(display, keycode, modifiers, xroot);
        gdk_x11_display_error_trap_pop_ignored(gdk_display);
    }

    static GdkFilterReturn filter(GdkXEvent* native, GdkEvent*, gpointer data) {
        const auto* event = static_cast<const XEvent*>(native);
        if (event->type != KeyPress && event->type != KeyRelease) return GDK_FILTER_CONTINUE;
        return static_cast<Impl*>(data)->on_key(event->xkey, event->type == KeyPress);
    }

    GdkFilterReturn on_key(const XKeyEvent& key, bool press) {
        bool ours = false;
        for (std::size_t i = 0; i < registrations.size(); ++i) {
            Registration& entry = *registrations[i];
            if (key.keycode != entry.keycode) continue;
            if (press) {
                if (!state_matches(key.state, entry.modifiers, entry.num_lock)) continue;
                ours = true;
                if (entry.repeat.press()) run(entry, HotkeyState::Pressed);
            } else {
                // The release may come after the modifiers were let go, so
                // only the key counts: it ends the press of whichever hotkey is down.
                if (!entry.repeat.down()) continue;
                ours = true;
                entry.repeat.release();
                run(entry, HotkeyState::Released);
            }
        }
        return ours ? GDK_FILTER_REMOVE : GDK_FILTER_CONTINUE;
    }

    // A copy, so that a handler that registers another hotkey does not run on freed memory.
    static void run(const Registration& entry, HotkeyState state) {
        const auto handler = entry.handler;
        if (handler) handler(state);
    }
};

X11Hotkeys::X11Hotkeys() : impl_(std::make_unique<Impl>()) {
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) return;
    impl_->gdk_display = display;
    impl_->display = GDK_DISPLAY_XDISPLAY(display);
    impl_->root = gdk_get_default_root_window();
    impl_->xroot = GDK_WINDOW_XID(impl_->root);
}

X11Hotkeys::~X11Hotkeys() {
    if (impl_->gdk_display == nullptr) return;
    for (const auto& entry : impl_->registrations) impl_->ungrab(entry->keycode, entry->variants);
    if (impl_->filtering) gdk_window_remove_filter(impl_->root, &Impl::filter, impl_.get());
    XFlush(impl_->display);
}

Result<void> X11Hotkeys::add(const Hotkey& hotkey, std::function<void(HotkeyState)> handler) {
    const std::string name = hotkey.text();
    if (impl_->gdk_display == nullptr) return fail("the global hotkey " + name + " needs an X11 display");
    for (const auto& entry : impl_->registrations)
        if (entry->hotkey == hotkey) return fail(name + " is registered already");
    const auto keysym = hotkey_keysym(hotkey);
    if (!keysym) return fail(keysym.error());

    auto entry = std::make_unique<Registration>();
    entry->hotkey = hotkey;
    entry->keycode = XKeysymToKeycode(impl_->display, *keysym);
    if (entry->keycode == 0) return fail("no key of this keyboard types the key of " + name);
    entry->modifiers = hotkey_modifiers(hotkey);
    entry->num_lock = num_lock_mask(impl_->display);
    entry->handler = std::move(handler);

    for (const unsigned modifiers : grab_variants(entry->modifiers, entry->num_lock)) {
        const int error = impl_->grab(entry->keycode, modifiers);
        if (error != 0) {
            impl_->ungrab(entry->keycode, entry->variants);
            if (error == BadAccess) return fail(name + " is held by another application");
            return fail(name + " could not be grabbed (X error " + std::to_string(error) + ")");
        }
        entry->variants.push_back(modifiers);
    }

    if (!impl_->filtering) {
        gdk_window_add_filter(impl_->root, &Impl::filter, impl_.get());
        impl_->filtering = true;
    }
    impl_->registrations.push_back(std::move(entry));
    return {};
}

}  // namespace quorvane
