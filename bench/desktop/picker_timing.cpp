// Times the picker on a running desktop session, as a user meets it:
//   Alt+V  -> the picker in front with its list drawn,
//   Enter  -> the first snippet's text arrived in the application below.
// The application below is this tool's own small X window: it takes focus,
// and on Ctrl+V asks for the CLIPBOARD selection as a text field would.
// Prints one line per opening and the median and maximum of each figure.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Holds the connection, the root window, this tool's own target window and the atoms interned once
// in main. Every helper reads these fields.
struct Desktop {
    Display* display = nullptr;
    Window root = 0;
    Window target = 0;
    // Set in main before any helper runs. Each helper reads these atoms rather than interning them
    // again.
    Atom active = 0, utf8 = 0, net_name = 0, clipboard = 0, property = 0;
};

// Gives elapsed milliseconds as a fraction, so sub-millisecond times still show.
double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Reads the root's _NET_ACTIVE_WINDOW. It yields 0 when the property is missing, is not a window,
// or holds no item.
Window active_window(Desktop& d) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    Window found = 0;
    if (XGetWindowProperty(d.display, d.root, d.active, 0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                           &data) == Success && data != nullptr) {
        // Xlib returns 32-bit properties as longs, which is why the data is read as a Window.
        if (count == 1) found = *reinterpret_cast<Window*>(data);
        XFree(data);
    }
    return found;
}

// Fetches up to 256 32-bit units of the UTF-8 _NET_WM_NAME. A window without that property gives
// an empty name.
std::string window_name(Desktop& d, Window w) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::string name;
    if (XGetWindowProperty(d.display, w, d.net_name, 0, 256, False, d.utf8, &type, &format, &count, &after, &data) ==
            Success && data != nullptr) {
        // For 8-bit data the item count is the byte count.
        name.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
    }
    return name;
}

// Dark pixels below the search field: the rows' titles once the list is drawn.
int dark_pixels(Desktop& d, Window w) {
    // A window that has vanished makes this call fail, and it then counts as no dark pixels.
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(d.display, w, &attributes)) return 0;
    // Skips 80 rows at the top, 60 at the bottom and 20 columns on each side. For a 600 x 400
    // window the region is 560 x 260.
    const int top = 80, height = std::max(0, attributes.height - 140);
    if (height == 0 || attributes.width < 40) return 0;
    XImage* image = XGetImage(d.display, w, 20, top, attributes.width - 40, height, AllPlanes, ZPixmap);
    if (image == nullptr) return 0;
    int dark = 0;
    // Only every second column of every second row is sampled. The 560 x 260 region above gives
    // 280 x 130 = 36,400 samples.
    for (int y = 0; y < image->height; y += 2)
        for (int x = 0; x < image->width; x += 2) {
            const unsigned long p = XGetPixel(image, x, y);
            // Red, green and blue are read from bits 16 to 23, 8 to 15 and 0 to 7 of the pixel
            // value.
            const int r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
            // Brightness is weighted 3:6:1. White gives 255, and a gray of 100 in every channel
            // gives 100, which is below 110 and so counts as dark.
            if ((r * 3 + g * 6 + b) / 10 < 110) ++dark;
        }
    XDestroyImage(image);
    return dark;
}

int ignore_errors(Display*, XErrorEvent*) { return 0; }  // a window may vanish between two calls

// Sends a synthetic key through XTest, using the keycode the current keymap gives for the keysym.
void key(Desktop& d, KeySym sym, bool down) {
    XTestFakeKeyEvent(d.display, XKeysymToKeycode(d.display, sym), down ? True : False, CurrentTime);
}

// Presses the keys in order and releases them in reverse. For Alt+V that is Alt down, v down, v
// up, Alt up.
void tap(Desktop& d, std::initializer_list<KeySym> chord) {
    for (auto sym : chord) key(d, sym, true);
    for (auto it = std::rbegin(chord); it != std::rend(chord); ++it) key(d, *it, false);
    XFlush(d.display);
}

void activate(Desktop& d, Window w) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = d.active;
    e.xclient.format = 32;
    // The data fields follow the EWMH _NET_ACTIVE_WINDOW message: a source indication, then a
    // timestamp.
    e.xclient.data.l[0] = 2;
    e.xclient.data.l[1] = CurrentTime;
    // Sent to the root with the substructure masks, so the window manager receives the request
    // instead of the window.
    XSendEvent(d.display, d.root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XFlush(d.display);
}

// Polls every millisecond until the condition holds. A zero limit returns false without ever
// calling it.
template <class F>
bool wait_until(F&& ready, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
        if (ready()) return true;
        std::this_thread::sleep_for(1ms);
    }
    return false;
}

// Serves the target window's events until a pasted text arrives; its length, or none.
std::optional<std::size_t> wait_for_paste(Desktop& d, std::chrono::milliseconds limit) {
    // The deadline covers both the Ctrl+V request and the owner's reply.
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
        while (XPending(d.display) > 0) {
            XEvent e;
            XNextEvent(d.display, &e);
            // Only key presses are selected on the target. SelectionNotify arrives without a mask.
            if (e.type == KeyPress) {
                char text[8];
                KeySym sym = 0;
                XLookupString(&e.xkey, text, sizeof text, &sym, nullptr);
                // Asks the clipboard owner to write UTF8_STRING text into the target's property,
                // using the key event's time as the request time.
                if ((sym == XK_v || sym == XK_V) && (e.xkey.state & ControlMask))
                    XConvertSelection(d.display, d.clipboard, d.utf8, d.property, d.target, e.xkey.time);
            } else if (e.type == SelectionNotify && e.xselection.property != None) {
                Atom type;
                int format;
                unsigned long count, after;
                unsigned char* data = nullptr;
                // Passing True deletes the property after reading, so the next opening does not
                // find the old text.
                XGetWindowProperty(d.display, d.target, d.property, 0, 1 << 20, True, AnyPropertyType, &type, &format,
                                   &count, &after, &data);
                if (data != nullptr) XFree(data);
                // The pasted length is the item count, which is bytes for 8-bit text.
                return count;
            }
        }
        std::this_thread::sleep_for(1ms);
    }
    return std::nullopt;
}

// Takes the values by copy so that sorting leaves the caller's order intact.
void summary(const char* what, std::vector<double> values) {
    if (values.empty()) {
        std::printf("%s: no measurement\n", what);
        return;
    }
    std::sort(values.begin(), values.end());
    // An even count averages the two middle values. For 4, 1, 3, 2 the sorted middle pair is 2 and
    // 3, giving 2.5.
    const double median = values.size() % 2 ? values[values.size() / 2]
                                            : (values[values.size() / 2 - 1] + values[values.size() / 2]) / 2;
    std::printf("%s: median %.1f ms, max %.1f ms over %zu\n", what, median, values.back(), values.size());
}

}  // namespace

int main(int argc, char** argv) {
    // With no arguments there are 20 openings. The window title in argument two must match the
    // picker's _NET_WM_NAME exactly.
    const int openings = argc > 1 ? std::atoi(argv[1]) : 20;
    const std::string picker_title = argc > 2 ? argv[2] : "Quorvane";
    Desktop d;
    d.display = XOpenDisplay(nullptr);
    if (d.display == nullptr) {
        std::fprintf(stderr, "picker_timing: cannot open the display\n");
        return 2;
    }
    // Errors from windows that close between calls would otherwise end the process.
    XSetErrorHandler(ignore_errors);
    d.root = DefaultRootWindow(d.display);
    d.active = XInternAtom(d.display, "_NET_ACTIVE_WINDOW", False);
    d.utf8 = XInternAtom(d.display, "UTF8_STRING", False);
    d.net_name = XInternAtom(d.display, "_NET_WM_NAME", False);
    d.clipboard = XInternAtom(d.display, "CLIPBOARD", False);
    d.property = XInternAtom(d.display, "PICKER_TIMING_PASTE", False);
    // A 500 x 300 white window at 100, 100 is the application that receives the paste.
    d.target = XCreateSimpleWindow(d.display, d.root, 100, 100, 500, 300, 0, 0, 0xffffff);
    XStoreName(d.display, d.target, "picker timing target");
    XWMHints hints{};
    hints.flags = InputHint;
    hints.input = True;  // the window manager gives it the keyboard focus
    XSetWMHints(d.display, d.target, &hints);
    // Selecting key presses lets the target see the Ctrl+V that the picker's Enter leads to.
    XSelectInput(d.display, d.target, KeyPressMask);
    XMapWindow(d.display, d.target);
    // Waits until the server has handled the window setup before the first activation.
    XSync(d.display, False);

    std::vector<double> open_times, paste_times;
    for (int i = 0; i < openings; ++i) {
        // Each opening starts with the target in front, so the picker closes back onto it and the
        // paste lands there.
        activate(d, d.target);
        if (!wait_until([&] { return active_window(d) == d.target; }, 2s)) {
            std::fprintf(stderr, "picker_timing: the target window did not come to the front\n");
            return 1;
        }
        // Pauses, then drains queued events so that no earlier key press starts a paste in this
        // round.
        std::this_thread::sleep_for(300ms);
        while (XPending(d.display) > 0) {
            XEvent e;
            XNextEvent(d.display, &e);
        }

        // Timing starts before the keys are sent, so the figure includes delivery of the synthetic
        // keys.
        const auto pressed = Clock::now();
        tap(d, {XK_Alt_L, XK_v});
        Window picker = 0;
        // The picker counts as shown only when a window other than the target is active, carries
        // the given title, and shows more than 60 dark samples.
        const bool shown = wait_until([&] {
            const Window w = active_window(d);
            if (w == 0 || w == d.target || window_name(d, w) != picker_title) return false;
            picker = w;
            return dark_pixels(d, w) > 60;
        }, 5s);
        if (!shown) {
            const Window w = active_window(d);
            std::fprintf(stderr,
                         "picker_timing: opening %d: no picker with a drawn list within 5 s (in front: \"%s\")\n",
                         i + 1, window_name(d, w).c_str());
            return 1;
        }
        const double opened = ms_since(pressed);
        open_times.push_back(opened);

        // Enter takes the focused row; the first Down focuses the first one.
        tap(d, {XK_Down});
        // Timing starts after Down, so the paste figure covers Enter alone.
        const auto entered = Clock::now();
        tap(d, {XK_Return});
        // Arrival is the moment the Ctrl+V request sent to the target is answered with text.
        const auto pasted = wait_for_paste(d, 5s);
        if (!pasted) {
            std::fprintf(stderr, "picker_timing: opening %d: nothing was pasted within 5 s\n", i + 1);
            return 1;
        }
        const double arrived = ms_since(entered);
        paste_times.push_back(arrived);
        // Each line is flushed at once, so progress shows even when output goes to a pipe.
        std::printf("opening %2d: picker drawn and in front after %6.1f ms; %zu bytes pasted %6.1f ms after Enter\n",
                    i + 1, opened, *pasted, arrived);
        std::fflush(stdout);
    }
    summary("Alt+V to the picker drawn and in front", open_times);
    summary("Enter to the text arrived in the application below", paste_times);
    XDestroyWindow(d.display, d.target);
    XCloseDisplay(d.display);
    return 0;
}
