#pragma once
// The window shell as the program sees it: every desktop facility the program
// uses, as one interface. Each desktop has its own implementation (gtk/ for
// Linux, sim/ for the tests' simulated desktop, win32/ for Windows); the
// program's own code knows only this header.
//
// Threads: every operation may be called from any thread. Operations that must
// happen on the event loop (windows, tray, clipboard, hotkeys) are marshalled
// there by the implementation; a caller on another thread waits for the
// result, a caller already on the event loop runs at once.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "result.h"

namespace quorvane {

struct AppContext;  // the built-in configuration, pages and permissions (app_context.h)

using Json = nlohmann::ordered_json;  // keeps keys in the order written

// A desktop window as the program sees it: an opaque number, 0 for none.
using WindowHandle = std::uint64_t;

// ---- windows and screens -------------------------------------------------

struct LogicalPosition {
    double x = 0, y = 0;
    bool operator==(const LogicalPosition&) const = default;
};

struct PhysicalPosition {
    double x = 0, y = 0;
    bool operator==(const PhysicalPosition&) const = default;
};

// A monitor's full rectangle in physical pixels of the virtual screen.
struct Monitor {
    std::int32_t x = 0, y = 0;
    std::uint32_t width = 0, height = 0;
    double scale_factor = 1.0;  // effective DPI / 96
    std::string name;

    bool operator==(const Monitor&) const = default;
};

// Everything a web-view window is created with; unset options keep the shell's defaults.
struct WindowSettings {
    std::string label;
    std::string page;   // application-relative page address, e.g. "picker-window/index.html"
    std::string title;
    double width = 800, height = 600;  // inner size, logical units
    bool resizable = true;
    bool decorations = true;
    bool always_on_top = false;
    bool always_on_bottom = false;
    bool skip_taskbar = false;
    bool centered = false;

    bool operator==(const WindowSettings&) const = default;
};

// ---- tray ----------------------------------------------------------------

struct RgbaImage {
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> pixels;  // rows from the top, 4 bytes a pixel

    bool operator==(const RgbaImage&) const = default;
};

struct MenuEntry {
    enum class Kind { Item, Separator };
    Kind kind = Kind::Item;
    std::string id;     // items only; delivered back in a MenuEvent
    std::string label;  // items only
    bool enabled = true;

    static MenuEntry item(std::string id, std::string label, bool enabled = true) {
        return {Kind::Item, std::move(id), std::move(label), enabled};
    }
    static MenuEntry separator() { return {Kind::Separator, {}, {}, true}; }
    bool operator==(const MenuEntry&) const = default;
};

// A menu the shell has accepted (see Shell::make_menu).
struct Menu {
    std::vector<MenuEntry> entries;
    bool operator==(const Menu&) const = default;
};

// ---- keys and hotkeys ----------------------------------------------------

// One synthesised key record, as the Windows keyboard input record has it.
struct KeyInput {
    std::uint16_t virtual_key = 0;
    std::uint16_t scan_code = 0;
    std::uint32_t flags = 0;
    std::uint32_t time = 0;
    std::uintptr_t extra_info = 0;

    bool operator==(const KeyInput&) const = default;
};

inline constexpr std::uint16_t VK_CONTROL_KEY = 0x11;
inline constexpr std::uint16_t VK_V_KEY = 0x56;
inline constexpr std::uint32_t KEY_EVENT_KEYUP = 0x0002;

struct Hotkey {
    bool alt = false, control = false, shift = false, super = false;
    char key = 0;  // an upper-case letter or digit

    bool operator==(const Hotkey&) const = default;
    std::string text() const;  // e.g. "Alt+V"
};

enum class HotkeyState { Pressed, Released };

// ---- calls from pages and run events --------------------------------------

// One command call of a page. `respond` must be called exactly once: with a
// JSON value to fulfil the page's promise, or with an error text to reject it.
struct CommandCall {
    std::string name;
    Json args = Json::object();
    std::string window;  // label of the calling window
    std::function<void(Result<Json>)> respond;
};

struct MenuEvent {
    std::string id;
};

struct ExitRequested {
    std::optional<int> status;  // none: the last window closed
    bool prevented = false;
    void prevent() { prevented = true; }
};

struct OtherRunEvent {};

using RunEvent = std::variant<MenuEvent, ExitRequested, OtherRunEvent>;

// ---- facilities, initialised in the order they were added -----------------

struct SingleInstanceFacility {
    // Called on the event loop with a later process's arguments and working directory.
    std::function<void(std::vector<std::string> args, std::string cwd)> on_second_instance;
};
struct GlobalShortcutFacility {};
struct NotificationFacility {};
struct DeepLinkFacility {};
struct AutostartFacility {};

using Facility = std::variant<SingleInstanceFacility, GlobalShortcutFacility, NotificationFacility,
                              DeepLinkFacility, AutostartFacility>;

// Every desktop's credential store fails with this text for an entry that does not exist.
inline constexpr std::string_view CREDENTIAL_NOT_FOUND = "No matching entry found in secure storage";

// build()'s failure after the hand-over to a running instance (see Shell::build).
inline constexpr std::string_view SECOND_INSTANCE_HANDED_OVER = "second instance handed over";

// Returns false for a name that is not a command; the shell then refuses the call itself.
using CommandHandler = std::function<bool(CommandCall&)>;
using SetupHook = std::function<Result<void>()>;
using RunEventHandler = std::function<void(RunEvent&)>;

class Shell {
public:
    virtual ~Shell() = default;

    // -- building and running the application (start-up only) --
    virtual void add_facility(Facility facility) = 0;
    virtual void set_command_handler(CommandHandler handler) = 0;
    virtual void set_setup_hook(SetupHook hook) = 0;
    // Initialises the facilities in their order. When another instance runs,
    // the single-instance facility hands it this process's arguments and ends
    // the process with status 0 here; a shell that cannot end the process (the
    // tests' simulated desktop) fails with SECOND_INSTANCE_HANDED_OVER instead,
    // and start-up then ends with status 0 itself.
    virtual Result<void> build(const AppContext& context) = 0;
    // Runs the event loop on the calling thread: the setup hook once when the
    // loop is ready, then `on_event` for each run event. Returns the exit
    // status once an exit request was not prevented.
    virtual int run(RunEventHandler on_event) = 0;

    // -- event loop --
    virtual void post(std::function<void()> task) = 0;
    virtual bool on_event_loop() const = 0;

    // -- windows by label --
    // A label that an existing window has is refused.
    virtual Result<void> create_window(const WindowSettings& settings) = 0;
    virtual bool has_window(std::string_view label) = 0;
    // A close request, as when the user closes the window; the window is destroyed.
    virtual Result<void> close_window(std::string_view label) = 0;
    virtual Result<void> set_window_position(std::string_view label, LogicalPosition position) = 0;
    virtual Result<void> focus_window(std::string_view label) = 0;
    virtual Result<PhysicalPosition> cursor_position() = 0;
    virtual std::vector<Monitor> monitors() = 0;  // in the desktop's enumeration order

    // -- events to pages: every listening page gets { event, payload } --
    virtual Result<void> emit(std::string_view event, const Json& payload) = 0;

    // -- tray --
    virtual Result<RgbaImage> decode_png(std::span<const std::uint8_t> png) = 0;
    virtual Result<Menu> make_menu(std::vector<MenuEntry> entries) = 0;
    virtual Result<void> create_tray_icon(std::string_view id, const RgbaImage& image, const Menu& menu) = 0;
    virtual bool has_tray_icon(std::string_view id) = 0;
    virtual Result<void> set_tray_menu(std::string_view id, const Menu& menu) = 0;

    // -- notifications: shown once, from the facility's own task --
    virtual Result<void> notify(std::string_view title, std::string_view body) = 0;

    // -- clipboard: open (may be held by another program), replace with a Unicode text, close --
    virtual bool open_clipboard() = 0;
    virtual Result<void> set_clipboard_text(std::string_view text) = 0;  // clipboard must be open
    virtual void close_clipboard() = 0;

    // -- focus and synthesised input --
    virtual WindowHandle foreground_window() = 0;
    virtual bool set_foreground_window(WindowHandle window) = 0;
    virtual std::size_t send_key_inputs(std::span<const KeyInput> inputs) = 0;  // events inserted

    // -- global hotkey; the handler runs on the event loop, once per press and once per release --
    virtual Result<void> register_hotkey(const Hotkey& hotkey, std::function<void(HotkeyState)> handler) = 0;

    // -- start at login --
    virtual Result<bool> autostart_enabled() = 0;
    virtual Result<void> enable_autostart() = 0;
    virtual Result<void> disable_autostart() = 0;

    // -- credential store: a secret text by service and account; a missing entry is a failure --
    virtual Result<std::string> read_credential(std::string_view service, std::string_view account) = 0;
    virtual Result<void> write_credential(std::string_view service, std::string_view account,
                                          std::string_view secret) = 0;
    virtual Result<void> delete_credential(std::string_view service, std::string_view account) = 0;

    // -- the default browser --
    virtual Result<void> open_url(std::string_view url) = 0;

    // -- the per-user application-data folder (not including the application's identifier) --
    virtual Result<std::filesystem::path> app_data_dir() = 0;

    // -- deep links: URLs opened with the program's scheme, as one delivery --
    virtual void on_deep_link(std::function<void(std::vector<std::string> urls)> handler) = 0;

    // -- ending: raises an exit request carrying `status` --
    virtual void request_exit(int status) = 0;
};

// Runs `fn` on the event loop and waits for its result; at once when already there.
template <class F>
auto run_on_event_loop_and_wait(Shell& shell, F&& fn) -> std::invoke_result_t<F&> {
    using R = std::invoke_result_t<F&>;
    if (shell.on_event_loop()) return fn();
    std::promise<R> done;
    auto result = done.get_future();
    shell.post([&] {
        if constexpr (std::is_void_v<R>) {
            fn();
            done.set_value();
        } else {
            done.set_value(fn());
        }
    });
    return result.get();
}

}  // namespace quorvane
