#include "lib.h"

#include <cstdlib>
#include <type_traits>
#include <utility>
#include <variant>

#include "auth_callback.h"
#include "context_thread.h"
#include "dispatch_command.h"
#include "fatal.h"
#include "runtime.h"
#include "setup_app.h"
#include "state.h"
#include "tray.h"

namespace quorvane {
namespace {

// Single instance first: a second process hands over and ends before the
// later facilities exist.
void add_facilities(App& app) {
    app.shell.add_facility(SingleInstanceFacility{
        [&app](std::vector<std::string> args, std::string cwd) {
            handle_second_instance(app, std::move(args), std::move(cwd));
        },
    });
    app.shell.add_facility(GlobalShortcutFacility{});
    app.shell.add_facility(NotificationFacility{});
    app.shell.add_facility(DeepLinkFacility{});
    app.shell.add_facility(AutostartFacility{});
}

}  // namespace

void handle_run_event(App& app, RunEvent& event) {
    std::visit(
        [&app](auto& e) {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, MenuEvent>) {
                handle_tray_menu_event(app, e.id);
            } else if constexpr (std::is_same_v<E, ExitRequested>) {
                if (!e.status) {
                    e.prevent();
                } else {
                    // The exit goes ahead: from here on nothing waits for the network.
                    app.state.http_client->abort_transfers();
                }
            }
        },
        event);
}

int run_app(Shell& shell, StartOptions options) {
    const auto state = new_app_state(std::move(options.http_client));
    Runtime runtime;
    App app{shell, runtime, *state, std::move(options.service_base_url)};
    const TasksEndHere tasks_end_here(runtime);  // before the App, however run_app returns
    app.refresh_interval = options.refresh_interval;

    add_facilities(app);
    shell.set_command_handler([&app](CommandCall& call) { return dispatch_command(app, call); });
    shell.set_setup_hook([&app] { return setup_app(app); });

    app.context = build_app_context_on_thread(options.build_context);
    if (auto built = shell.build(*app.context); !built) {
        // Another instance runs and has this process's arguments now.
        if (built.error() == SECOND_INSTANCE_HANDED_OVER) return 0;
        fatal_stop("error while building the application", built.error());
    }
    const int status = shell.run([&app](RunEvent& event) { handle_run_event(app, event); });
    // However the loop ended, a request in flight must not hold the run
    // time's shutdown (and the process) until its time-out.
    state->http_client->abort_transfers();
    return status;
}

void run(Shell& desktop_shell) { std::exit(run_app(desktop_shell)); }

}  // namespace quorvane
