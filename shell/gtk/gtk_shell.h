#pragma once
// The Linux desktop's window shell: GTK 3 and WebKitGTK for the loop and the
// windows, Ayatana AppIndicator for the tray, X11 for the hotkey, the window
// in front and synthesised keys, libnotify, libsecret, a freedesktop autostart
// entry, and a GApplication on the session bus for the single instance.
//
// Every member may be called from any thread; the ones that touch GTK are
// marshalled to the event loop (see shell.h).
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "autostart.h"
#include "gtk_loop.h"
#include "shell.h"

namespace quorvane {

class SingleInstance;
class WebWindows;
class TrayIcons;
class X11Hotkeys;
class X11Input;

class GtkShell final : public Shell {
public:
    // The process's arguments, argv[0] first. A URL among them with one of
    // the deep-link facility's schemes goes to the deep-link handler; a
    // second instance hands all of them to the running one.
    explicit GtkShell(std::vector<std::string> argv);
    ~GtkShell() override;

    void add_facility(Facility facility) override;
    void set_command_handler(CommandHandler handler) override;
    void set_setup_hook(SetupHook hook) override;
    // Initialises GTK and the facilities. A second instance hands over and
    // ends the process here with status 0.
    Result<void> build(const AppContext& context) override;
    // A setup hook that fails is written to standard error and run returns 101.
    int run(RunEventHandler on_event) override;
    void post(std::function<void()> task) override;
    bool on_event_loop() const override;

    Result<void> create_window(const WindowSettings& settings) override;
    bool has_window(std::string_view label) override;
    Result<void> close_window(std::string_view label) override;
    Result<void> set_window_position(std::string_view label, LogicalPosition position) override;
    Result<void> focus_window(std::string_view label) override;
    Result<PhysicalPosition> cursor_position() override;
    std::vector<Monitor> monitors() override;
    Result<void> emit(std::string_view event, const Json& payload) override;

    Result<RgbaImage> decode_png(std::span<const std::uint8_t> png) override;
    Result<Menu> make_menu(std::vector<MenuEntry> entries) override;
    Result<void> create_tray_icon(std::string_view id, const RgbaImage& image, const Menu& menu) override;
    bool has_tray_icon(std::string_view id) override;
    Result<void> set_tray_menu(std::string_view id, const Menu& menu) override;

    Result<void> notify(std::string_view title, std::string_view body) override;

    // The CLIPBOARD selection; nothing else can hold it open, so opening always succeeds.
    bool open_clipboard() override;
    Result<void> set_clipboard_text(std::string_view text) override;
    void close_clipboard() override;

    WindowHandle foreground_window() override;
    bool set_foreground_window(WindowHandle window) override;
    std::size_t send_key_inputs(std::span<const KeyInput> inputs) override;
    Result<void> register_hotkey(const Hotkey& hotkey, std::function<void(HotkeyState)> handler) override;

    Result<bool> autostart_enabled() override;
    Result<void> enable_autostart() override;
    Result<void> disable_autostart() override;

    Result<std::string> read_credential(std::string_view service, std::string_view account) override;
    Result<void> write_credential(std::string_view service, std::string_view account,
                                  std::string_view secret) override;
    Result<void> delete_credential(std::string_view service, std::string_view account) override;

    Result<void> open_url(std::string_view url) override;
    Result<std::filesystem::path> app_data_dir() override;
    void on_deep_link(std::function<void(std::vector<std::string> urls)> handler) override;
    void request_exit(int status) override;

private:
    // Queued for the loop; the run-event handler sees it there.
    void raise(RunEvent event);
    void deliver(RunEvent& event);
    Result<void> init_facility(Facility& facility);
    Result<void> init_gtk();

    std::vector<std::string> argv_;
    GtkLoop loop_;
    std::vector<Facility> facilities_;
    CommandHandler command_handler_;
    SetupHook setup_hook_;
    RunEventHandler on_event_;
    const AppContext* context_ = nullptr;
    bool gtk_ready_ = false;
    std::vector<std::string> deep_link_schemes_;
    std::optional<AutostartEntry> autostart_;
    bool clipboard_open_ = false;  // loop only

    std::unique_ptr<SingleInstance> instance_;
    std::unique_ptr<WebWindows> windows_;
    std::unique_ptr<TrayIcons> tray_;
    std::unique_ptr<X11Hotkeys> hotkeys_;
    std::unique_ptr<X11Input> input_;

    std::mutex deep_link_mutex_;  // the handler below
    std::function<void(std::vector<std::string>)> deep_link_handler_;
};

}  // namespace quorvane
