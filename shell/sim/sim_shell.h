#pragma once
// The simulated desktop: every facility of the window shell kept in memory,
// every effect recorded in one ordered log, any operation able to fail on
// request. The program's tests run on it. Every member may be called from any
// thread.
//
// The event loop runs on the thread that calls run(), or on a thread of the
// sim's own after start_loop_thread(). While it runs, the operations that
// belong on the loop (windows, screens, tray menus and icons, clipboard, hotkey
// registration) are carried out there: at once for a caller on the loop,
// posted and waited for otherwise. While no loop runs (before run() or after it
// has returned) they run at once on the caller. Each record says on which
// thread it ran, so tests can assert the marshalling.
//
// Desktop events (run events, menu clicks, hotkey presses, deep links, a later
// process's hand-over, page command calls) are queued for the loop; once it has
// ended they are dropped, as the process would have gone. Posted tasks always
// run: after the end, at once on the poster's thread, so that a worker still
// busy in a test never waits for a loop that is gone.
//
// Lifetime: the sim must outlive whatever holds it (a run time's tasks, a
// command's respond); declare it before the run time in a test.
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "shell.h"
#include "sim/failure_plan.h"
#include "sim/sim_loop.h"
#include "sim/sim_records.h"
#include "sim/temp_dir.h"

namespace quorvane {

// What run() returns after a failed setup hook.
inline constexpr int SIM_SETUP_HOOK_FAILED_STATUS = 101;

class SimShell : public Shell {
public:
    SimShell();
    ~SimShell() override;
    SimShell(const SimShell&) = delete;
    SimShell& operator=(const SimShell&) = delete;

    // ---- Shell ----
    void add_facility(Facility facility) override;
    void set_command_handler(CommandHandler handler) override;
    void set_setup_hook(SetupHook hook) override;
    // When another instance runs (see set_running_instance), the arguments and
    // working directory of set_launch are handed over, exited_with() becomes 0
    // and build fails with SECOND_INSTANCE_HANDED_OVER; the facilities after
    // the single-instance one are not initialised.
    Result<void> build(const AppContext& context) override;
    // The loop; a setup hook that fails is written to standard error as one
    // line and run returns SIM_SETUP_HOOK_FAILED_STATUS. After a hand-over,
    // returns exited_with() at once.
    int run(RunEventHandler on_event) override;
    void post(std::function<void()> task) override;
    bool on_event_loop() const override;
    Result<void> create_window(const WindowSettings& settings) override;
    bool has_window(std::string_view label) override;
    // Destroys the window, then raises an OtherRunEvent for its destruction
    // and, when it was the last window, an ExitRequested without a status.
    Result<void> close_window(std::string_view label) override;
    Result<void> set_window_position(std::string_view label, LogicalPosition position) override;
    Result<void> focus_window(std::string_view label) override;
    Result<PhysicalPosition> cursor_position() override;
    std::vector<Monitor> monitors() override;
    Result<void> emit(std::string_view event, const Json& payload) override;
    // A stand-in that reads only the size (png_stand_in.h).
    Result<RgbaImage> decode_png(std::span<const std::uint8_t> png) override;
    Result<Menu> make_menu(std::vector<MenuEntry> entries) override;
    Result<void> create_tray_icon(std::string_view id, const RgbaImage& image, const Menu& menu) override;
    bool has_tray_icon(std::string_view id) override;
    Result<void> set_tray_menu(std::string_view id, const Menu& menu) override;
    Result<void> notify(std::string_view title, std::string_view body) override;
    bool open_clipboard() override;
    // Fails when the clipboard is not open.
    Result<void> set_clipboard_text(std::string_view text) override;
    void close_clipboard() override;
    // Foreground changes only through set_foreground() and set_foreground_window():
    // creating, focusing or closing a sim window does not move it.
    WindowHandle foreground_window() override;
    // A null window is refused, whatever the behaviour set.
    bool set_foreground_window(WindowHandle window) override;
    std::size_t send_key_inputs(std::span<const KeyInput> inputs) override;
    // A hotkey registered already is refused.
    Result<void> register_hotkey(const Hotkey& hotkey, std::function<void(HotkeyState)> handler) override;
    Result<bool> autostart_enabled() override;
    Result<void> enable_autostart() override;
    Result<void> disable_autostart() override;
    Result<std::string> read_credential(std::string_view service, std::string_view account) override;
    Result<void> write_credential(std::string_view service, std::string_view account,
                                  std::string_view secret) override;
    Result<void> delete_credential(std::string_view service, std::string_view account) override;
    Result<void> open_url(std::string_view url) override;
    // A temporary directory of this sim's own, removed with it.
    Result<std::filesystem::path> app_data_dir() override;
    void on_deep_link(std::function<void(std::vector<std::string> urls)> handler) override;
    void request_exit(int status) override;

    // ---- building without an application context (the sim reads none) ----
    Result<void> build_facilities();

    // ---- the loop, for tests ----
    // run() on a thread of the sim's own; returns once the loop has begun.
    void start_loop_thread(RunEventHandler on_event = {});
    // run()'s status once the loop thread has ended; none on time-out.
    std::optional<int> join_loop_thread(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Ends the loop without an exit request; run() then returns 0 unless a status was set.
    void stop();
    // Nothing queued for the loop and nothing running on it (false on time-out).
    bool wait_idle(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Re-checks `condition` whenever something is recorded (and every 10 ms) until it holds.
    bool wait_until(const std::function<bool()>& condition,
                    std::chrono::milliseconds timeout = std::chrono::seconds(10));
    std::thread::id loop_thread() const { return loop_.thread(); }
    SimLoop::State loop_state() const { return loop_.state(); }

    // ---- desktop events, queued for the loop (false: dropped, or nobody to take it) ----
    bool raise_run_event(RunEvent event);
    bool click_menu(std::string id);
    bool press_hotkey(HotkeyState state);  // the handler of the hotkey registered last
    bool deliver_deep_link(std::vector<std::string> urls);
    // A page's command call from `window`, dispatched on the loop; a name the
    // handler does not take is refused with command_not_found. The future
    // holds what respond was first called with.
    std::future<Result<Json>> invoke(std::string name, Json args = Json::object(), std::string window = {});
    // Calls whose respond came more than once.
    std::size_t repeated_responses() const;

    // ---- failure injection, by operation name (the Shell member's name, or "build") ----
    void fail_next(std::string_view op, std::string text, int times = 1);
    void fail_always(std::string_view op, std::string text);
    void clear_failures();

    // ---- the desktop as a test sets it up ----
    void set_launch(std::vector<std::string> args, std::string cwd);
    // `running` receives the hand-over on its loop; it must outlive this sim.
    void set_running_instance(SimShell* running);
    // Another instance runs that is not simulated: the hand-over is only recorded.
    void set_other_instance_running();
    void set_cursor(PhysicalPosition position);
    void set_monitors(std::vector<Monitor> monitors);
    void set_foreground(WindowHandle window);
    void set_foreground_behaviour(ForegroundBehaviour behaviour, SimClock::duration delay = {});
    // Another program holds the clipboard for the next `attempts` opens; none: until released.
    void hold_clipboard(std::optional<int> attempts);
    void release_clipboard();
    void set_autostart(bool enabled);
    void set_credential(std::string_view service, std::string_view account, std::string secret);

    // ---- what happened ----
    std::vector<SimRecord> log() const;
    std::vector<std::string> ops() const;                     // the log's operation names, in order
    std::vector<SimRecord> records(std::string_view op) const;  // the log's entries for one operation
    std::vector<std::string> initialised_facilities() const;  // in initialisation order
    std::optional<int> exited_with() const;
    std::optional<SimLaunch> handed_over() const;  // what this process handed to the running one
    std::vector<SimLaunch> second_instances() const;  // hand-overs this sim received
    std::vector<std::string> window_labels() const;   // open windows, in creation order
    std::optional<SimWindow> window(std::string_view label) const;
    std::vector<WindowSettings> created_windows() const;  // every window created, in order
    std::optional<std::string> focused_window() const;
    std::vector<SimEmitted> emitted() const;
    std::vector<Menu> menus_made() const;
    std::optional<SimTrayIcon> tray_icon(std::string_view id) const;
    std::vector<Menu> tray_menus_set(std::string_view id) const;  // by set_tray_menu, in order
    std::vector<SimNotification> notifications() const;
    std::vector<SimClipboardAttempt> clipboard_attempts() const;
    std::vector<std::string> clipboard_texts() const;  // every text placed, in order
    std::optional<std::string> clipboard_text() const;
    bool clipboard_is_open() const;
    std::vector<SimForegroundCall> set_foreground_calls() const;
    std::vector<SimClock::time_point> foreground_queries() const;
    std::vector<SimKeyBatch> key_batches() const;
    std::vector<Hotkey> hotkeys() const;  // registered
    bool autostart() const;
    std::optional<std::string> credential(std::string_view service, std::string_view account) const;
    std::vector<std::string> opened_urls() const;
    std::filesystem::path data_dir() const { return data_dir_.path(); }

private:
    struct HotkeyEntry {
        Hotkey hotkey;
        std::function<void(HotkeyState)> handler;
    };
    using CredentialKey = std::pair<std::string, std::string>;

    // The caller holds mutex_. The index stays valid; a reference would not.
    std::size_t add_record(std::string op, std::string detail = {});
    void set_error(std::size_t record, std::string text);
    Result<void> refuse(std::size_t record, std::string text);
    void add_record_now(std::string op, std::string detail, std::optional<std::string> error = {});

    void deliver(RunEvent& event);
    void dispatch(std::string name, Json args, std::string window,
                  std::shared_ptr<std::promise<Result<Json>>> reply);
    void receive_hand_over(SimLaunch launch);
    std::optional<int> run_setup_hook();
    SimWindow* find_window(std::string_view label);
    void settle_foreground(SimClock::time_point now);

    SimLoop loop_;
    TempDir data_dir_;
    std::thread loop_thread_;

    mutable std::mutex mutex_;  // every field below
    std::condition_variable recorded_;
    std::vector<SimRecord> log_;
    FailurePlan failures_;

    std::vector<Facility> facilities_;
    std::vector<std::string> initialised_;
    CommandHandler command_handler_;
    SetupHook setup_hook_;
    RunEventHandler on_event_;
    std::function<void(std::vector<std::string>, std::string)> on_second_instance_;
    bool built_ = false;
    bool other_instance_running_ = false;
    SimShell* running_instance_ = nullptr;
    SimLaunch launch_;
    std::optional<SimLaunch> handed_over_;
    std::vector<SimLaunch> received_;
    std::optional<int> exited_with_;
    std::optional<int> loop_status_;
    std::size_t repeated_responses_ = 0;

    std::vector<SimWindow> windows_;
    std::vector<WindowSettings> created_;
    std::optional<std::string> focused_;
    PhysicalPosition cursor_;
    std::vector<Monitor> monitors_;

    std::vector<SimEmitted> emitted_;
    std::vector<Menu> menus_made_;
    std::vector<SimTrayIcon> tray_icons_;
    std::map<std::string, std::vector<Menu>, std::less<>> tray_menus_set_;
    std::vector<SimNotification> notifications_;

    bool clipboard_open_ = false;
    int clipboard_held_ = 0;  // opens still refused; negative: until released
    std::optional<std::string> clipboard_;
    std::vector<std::string> clipboard_texts_;
    std::vector<SimClipboardAttempt> clipboard_attempts_;

    WindowHandle foreground_ = 0;
    ForegroundBehaviour foreground_behaviour_ = ForegroundBehaviour::Immediately;
    SimClock::duration foreground_delay_{};
    std::optional<std::pair<WindowHandle, SimClock::time_point>> foreground_pending_;
    std::vector<SimForegroundCall> foreground_calls_;
    std::vector<SimClock::time_point> foreground_queries_;
    std::vector<SimKeyBatch> key_batches_;
    std::vector<HotkeyEntry> hotkeys_;

    bool autostart_ = false;
    std::map<CredentialKey, std::string> credentials_;
    std::vector<std::string> opened_urls_;
    std::function<void(std::vector<std::string>)> deep_link_handler_;
};

}  // namespace quorvane
