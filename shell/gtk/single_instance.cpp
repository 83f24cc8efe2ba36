/*
 * Lets the first process of a session own an application id and passes each later process's
 * command line to it. claim checks the id, creates a GApplication that handles command lines,
 * connects its command-line signal with the Impl as data, and registers it. A remote registration
 * sends argv on and exits; a local one returns a SingleInstance that owns the Impl.
 */
#include "single_instance.h"

#include <cstdlib>

#include <gio/gio.h>

namespace quorvane {

struct SingleInstance::Impl {
    GApplication* app = nullptr;
    gulong handler = 0;
    HandOver on_hand_over;

    // Also runs when claim fails after g_application_new, so the handler is disconnected only if
    // it was connected, and the app is released only if it was made.
    ~Impl() {
        if (handler != 0) g_signal_handler_disconnect(app, handler);
        if (app != nullptr) g_object_unref(app);
    }
};

namespace {

// The later process's command line, as the running one receives it.
int on_command_line(GApplication*, GApplicationCommandLine* command_line, gpointer data) {
    auto* impl = static_cast<SingleInstance::Impl*>(data);
    int argc = 0;
    gchar** argv = g_application_command_line_get_arguments(command_line, &argc);
    // Copied into strings before the GLib array is freed.
    std::vector<std::string> args(argv, argv + argc);
    g_strfreev(argv);
    const gchar* cwd = g_application_command_line_get_cwd(command_line);
    impl->on_hand_over(std::move(args), cwd != nullptr ? cwd : "");
    return 0;  // the later process's exit status
}

std::string error_text(GError* error) {
    std::string text = error != nullptr ? error->message : "unknown error";
    g_clear_error(&error);
    return text;
}

}  // namespace

SingleInstance::SingleInstance(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
SingleInstance::~SingleInstance() = default;

Result<std::unique_ptr<SingleInstance>> SingleInstance::claim(std::string_view identifier,
                                                              const std::vector<std::string>& argv,
                                                              HandOver on_hand_over) {
    const std::string id(identifier);
    if (!g_application_id_is_valid(id.c_str())) return fail("not a valid application id: " + id);
    auto impl = std::make_unique<Impl>();
    impl->on_hand_over = std::move(on_hand_over);
    impl->app = g_application_new(id.c_str(), G_APPLICATION_HANDLES_COMMAND_LINE);
    // The Impl keeps its address when the unique_ptr moves into SingleInstance, so this data
    // pointer stays valid after claim returns.
    impl->handler = g_signal_connect(impl->app, "command-line", G_CALLBACK(on_command_line), impl.get());

    GError* error = nullptr;
    if (!g_application_register(impl->app, nullptr, &error))
        return fail("single instance: " + error_text(error));

    if (g_application_get_is_remote(impl->app)) {
        // Sends the command line with the working directory and waits for the
        // running instance's answer.
        std::vector<char*> raw;
        // These pointers stay valid because `argv` outlives the call; the null entry at the end
        // follows the argv convention.
        for (const auto& arg : argv) raw.push_back(const_cast<char*>(arg.c_str()));
        raw.push_back(nullptr);
        (void)g_application_run(impl->app, static_cast<int>(argv.size()), raw.data());
        std::exit(0);
    }
    return std::unique_ptr<SingleInstance>(new SingleInstance(std::move(impl)));
}

}  // namespace quorvane
