#include "x11_input.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "key_records.h"

namespace quorvane {
namespace {

// Xlib's default error handler ends the process, and the handler is one for
// the whole process. Errors on this object's connections are expected (a
// window that has gone away) and every call here checks its own result, so
// they are dropped; errors on any other display go on to the handler that was
// there before (GDK's, which keeps GDK's error traps working).
std::mutex own_displays_mutex;
std::vector<Display*> own_displays;
XErrorHandler previous_handler = nullptr;
std::once_flag handler_installed;

int on_x_error(Display* display, XErrorEvent* error) {
    {
        std::lock_guard lock(own_displays_mutex);
        if (std::find(own_displays.begin(), own_displays.end(), display) != own_displays.end()) return 0;
    }
    return previous_handler != nullptr ? previous_handler(display, error) : 0;
}

void claim_errors_of(Display* display) {
    std::call_once(handler_installed, [] { previous_handler = XSetErrorHandler(&on_x_error); });
    std::lock_guard lock(own_displays_mutex);
    own_displays.push_back(display);
}

void release_errors_of(Display* display) {
    std::lock_guard lock(own_displays_mutex);
    // One entry only: a connection opened meanwhile may have been given the same address.
    const auto found = std::find(own_displays.begin(), own_displays.end(), display);
    if (found != own_displays.end()) own_displays.erase(found);
}

}  // namespace

struct X11Input::Impl {
    std::mutex mutex;  // every member below, and every use of the connection
    bool opened = false;
    Display* display = nullptr;  // null when $DISPLAY could not be opened
    Window root = 0;
    Atom net_active_window = None;
    bool has_xtest = false;

    // The connection, opened at the first call; one attempt only.
    Display* connection() {
        if (opened) return display;
        opened = true;
        display = XOpenDisplay(nullptr);
        if (display == nullptr) return nullptr;
        claim_errors_of(display);
        root = DefaultRootWindow(display);
        net_active_window = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
        int event_base = 0, error_base = 0, major = 0, minor = 0;
        has_xtest = XTestQueryExtension(display, &event_base, &error_base, &major, &minor);
        return display;
    }
};

X11Input::X11Input() : impl_(std::make_unique<Impl>()) {}

X11Input::~X11Input() {
    std::lock_guard lock(impl_->mutex);
    if (impl_->display == nullptr) return;
    XCloseDisplay(impl_->display);
    release_errors_of(impl_->display);
}

WindowHandle X11Input::foreground_window() {
    std::lock_guard lock(impl_->mutex);
    Display* display = impl_->connection();
    if (display == nullptr) return 0;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, impl_->root, impl_->net_active_window, 0, 1, False, XA_WINDOW,
                                          &type, &format, &count, &remaining, &data);
    WindowHandle window = 0;
    // Xlib hands 32-bit items back as longs.
    if (status == Success && data != nullptr && type == XA_WINDOW && format == 32 && count == 1)
        window = *reinterpret_cast<const unsigned long*>(data);
    if (data != nullptr) XFree(data);
    return window;
}

bool X11Input::set_foreground_window(WindowHandle window) {
    if (window == 0) return false;
    std::lock_guard lock(impl_->mutex);
    Display* display = impl_->connection();
    if (display == nullptr) return false;
    // The window manager ignores a request for a window that is gone, so ask
    // the server first (a BadWindow here goes to the handler above).
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, static_cast<Window>(window), &attributes) == 0) return false;

    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.display = display;
    event.xclient.window = static_cast<Window>(window);
    event.xclient.message_type = impl_->net_active_window;
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2;  // the source is a pager: window managers honour it without focus-stealing rules
    event.xclient.data.l[1] = CurrentTime;
    event.xclient.data.l[2] = 0;
    const Status sent = XSendEvent(display, impl_->root, False, SubstructureRedirectMask | SubstructureNotifyMask,
                                   &event);
    XFlush(display);
    return sent != 0;
}

std::size_t X11Input::send_key_inputs(std::span<const KeyInput> inputs) {
    const auto strokes = key_strokes(inputs);
    if (strokes.empty()) return 0;
    std::lock_guard lock(impl_->mutex);
    Display* display = impl_->connection();
    if (display == nullptr || !impl_->has_xtest) return 0;
    std::size_t sent = 0;
    for (const auto& stroke : strokes) {
        const KeyCode keycode = XKeysymToKeycode(display, stroke.keysym);
        if (keycode == 0) continue;  // this keyboard has no such key
        if (XTestFakeKeyEvent(display, keycode, stroke.press ? True : False, CurrentTime) != 0) ++sent;
    }
    // The events are in the server's queue, in order, when this returns.
    XSync(display, False);
    return sent;
}

Result<PhysicalPosition> X11Input::cursor_position() {
    std::lock_guard lock(impl_->mutex);
    Display* display = impl_->connection();
    if (display == nullptr) return fail("no X display to read the pointer from");
    Window root = 0, child = 0;
    int root_x = 0, root_y = 0, window_x = 0, window_y = 0;
    unsigned int buttons = 0;
    // False only when the pointer is on another screen; the root position still holds.
    XQueryPointer(display, impl_->root, &root, &child, &root_x, &root_y, &window_x, &window_y, &buttons);
    return PhysicalPosition{static_cast<double>(root_x), static_cast<double>(root_y)};
}

}  // namespace quorvane
