// Building and running the Linux desktop's shell: the facilities in their
// order, the event loop with its run events, and the deep links the process
// was started with.
#include "gtk_shell.h"

#include <cstdlib>
#include <type_traits>

#include <gtk/gtk.h>

#include "app_context.h"
#include "deep_link_args.h"
#include "diagnostics.h"
#include "notifications.h"
#include "single_instance.h"
#include "tray_icon.h"
#include "web_windows.h"
#include "x11_hotkey.h"
#include "x11_input.h"

namespace quorvane {
namespace {

inline constexpr int SETUP_HOOK_FAILED_STATUS = 101;

std::filesystem::path own_executable() {
    std::error_code ec;
    auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path("quorvane") : path;
}

}  // namespace

GtkShell::GtkShell(std::vector<std::string> argv) : argv_(std::move(argv)) {
    if (argv_.empty()) argv_.push_back("quorvane");
}

GtkShell::~GtkShell() = default;

void GtkShell::add_facility(Facility facility) { facilities_.push_back(std::move(facility)); }
void GtkShell::set_command_handler(CommandHandler handler) { command_handler_ = std::move(handler); }
void GtkShell::set_setup_hook(SetupHook hook) { setup_hook_ = std::move(hook); }

Result<void> GtkShell::init_gtk() {
    if (gtk_ready_) return {};
    // The hotkey, the window in front and the synthesised keys are X11's
    // (an XWayland display serves on a Wayland session).
    gdk_set_allowed_backends("x11");
    if (!gtk_init_check(nullptr, nullptr)) {
        const char* display = std::getenv("DISPLAY");
        return fail(std::string("cannot open the X display ") + (display != nullptr ? display : "(DISPLAY is not set)"));
    }
    loop_.adopt_current_thread();
    gtk_ready_ = true;
    return {};
}

Result<void> GtkShell::init_facility(Facility& facility) {
    return std::visit(
        [this](auto& f) -> Result<void> {
            using F = std::decay_t<decltype(f)>;
            if constexpr (std::is_same_v<F, SingleInstanceFacility>) {
                // Before GTK: a later process hands over without opening the display.
                auto claimed = SingleInstance::claim(context_->config.identity.identifier, argv_,
                                                     std::move(f.on_second_instance));
                if (!claimed) return fail(claimed.error());
                instance_ = std::move(*claimed);
                return {};
            } else {
                if (auto ready = init_gtk(); !ready) return ready;
                if constexpr (std::is_same_v<F, GlobalShortcutFacility>) {
                    hotkeys_ = std::make_unique<X11Hotkeys>();
                } else if constexpr (std::is_same_v<F, NotificationFacility>) {
                    init_notifications(context_->config.identity.product_name);
                } else if constexpr (std::is_same_v<F, DeepLinkFacility>) {
                    deep_link_schemes_ = configured_deep_link_schemes(context_->config);
                } else if constexpr (std::is_same_v<F, AutostartFacility>) {
                    autostart_ = autostart_entry(g_get_user_config_dir(), context_->config.identity.identifier,
                                                 context_->config.identity.product_name, own_executable());
                }
                return {};
            }
        },
        facility);
}

Result<void> GtkShell::build(const AppContext& context) {
    context_ = &context;
    for (auto& facility : facilities_)
        if (auto done = init_facility(facility); !done) return done;
    if (auto ready = init_gtk(); !ready) return ready;

    WebWindowsCallbacks callbacks{
        .dispatch = [this](CommandCall& call) { return command_handler_ && command_handler_(call); },
        .raise = [this](RunEvent event) { raise(std::move(event)); },
    };
    windows_ = std::make_unique<WebWindows>(context, std::move(callbacks));
    tray_ = std::make_unique<TrayIcons>([this](std::string id) { raise(MenuEvent{std::move(id)}); });
    input_ = std::make_unique<X11Input>();
    return {};
}

int GtkShell::run(RunEventHandler on_event) {
    on_event_ = std::move(on_event);
    loop_.post([this] {
        if (!setup_hook_) return;
        if (auto done = setup_hook_(); !done) {
            write_diagnostic("error while running the setup hook: " + done.error());
            loop_.end(SETUP_HOOK_FAILED_STATUS);
        }
    });
    const int status = loop_.run();
    // Posted now, this runs at once, in turn with any late task of a worker.
    loop_.post([this] {
        windows_.reset();
        tray_.reset();
        hotkeys_.reset();
    });
    return status;
}

void GtkShell::post(std::function<void()> task) { loop_.post(std::move(task)); }
bool GtkShell::on_event_loop() const { return loop_.on_loop(); }

void GtkShell::raise(RunEvent event) {
    loop_.post([this, event = std::move(event)]() mutable {
        // Once an end was asked for, the process is going: nothing more is delivered.
        if (!loop_.ending()) deliver(event);
    });
}

void GtkShell::deliver(RunEvent& event) {
    if (on_event_) on_event_(event);
    if (auto* exit = std::get_if<ExitRequested>(&event); exit != nullptr && !exit->prevented)
        loop_.end(exit->status.value_or(0));
}

void GtkShell::request_exit(int status) { raise(ExitRequested{status}); }

// The process's own callback URL (the browser started the program with it)
// is delivered once, when the handler is installed.
void GtkShell::on_deep_link(std::function<void(std::vector<std::string> urls)> handler) {
    std::vector<std::string> urls;
    {
        std::lock_guard lock(deep_link_mutex_);
        const bool first = !deep_link_handler_;
        deep_link_handler_ = handler;
        if (first) urls = deep_link_urls(argv_, deep_link_schemes_);
    }
    if (!urls.empty() && handler) {
        loop_.post([handler = std::move(handler), urls = std::move(urls)]() mutable { handler(std::move(urls)); });
    }
}

}  // namespace quorvane
