// The simulated desktop's core: the log, failure injection, building, the
// loop and the test helpers around it.
#include "sim/sim_shell.h"

#include <algorithm>
#include <cstdio>
#include <variant>

#include "args.h"
#include "sim/sim_format.h"
#include "diagnostics.h"

namespace quorvane {
namespace {

// Maps each Facility alternative to the name used in log details and in initialised_. std::visit
// will not compile if an alternative has no overload.
std::string facility_name(const Facility& facility) {
    struct Names {
        std::string operator()(const SingleInstanceFacility&) const { return "single_instance"; }
        std::string operator()(const GlobalShortcutFacility&) const { return "global_shortcut"; }
        std::string operator()(const NotificationFacility&) const { return "notification"; }
        std::string operator()(const DeepLinkFacility&) const { return "deep_link"; }
        std::string operator()(const AutostartFacility&) const { return "autostart"; }
    };
    return std::visit(Names{}, facility);
}

}  // namespace

// Every new shell starts with one monitor, "sim-0".
SimShell::SimShell() { monitors_.push_back(Monitor{0, 0, 1920, 1080, 1.0, "sim-0"}); }

// Only a loop started by start_loop_thread needs ending here. stop() ends it with status 0, and
// the join waits while finish() runs the leftover tasks.
SimShell::~SimShell() {
    if (loop_thread_.joinable()) {
        stop();
        loop_thread_.join();
    }
}

// ---- the log ----

std::size_t SimShell::add_record(std::string op, std::string detail) {
    // Callers hold mutex_. The record takes the calling thread and whether it is the loop's at the
    // moment of the call. The index returned stays valid because the log is only appended to.
    // recorded_ wakes wait_until.
    log_.push_back(
        SimRecord{std::move(op), std::move(detail), std::nullopt, std::this_thread::get_id(), loop_.on_loop(),
                  SimClock::now()});
    recorded_.notify_all();
    return log_.size() - 1;
}

// Callers hold mutex_ and pass an index from add_record.
void SimShell::set_error(std::size_t record, std::string text) { log_[record].error = std::move(text); }

Result<void> SimShell::refuse(std::size_t record, std::string text) {
    set_error(record, text);
    return fail(std::move(text));
}

// Takes mutex_ itself, for work that runs without it, such as events on the loop.
void SimShell::add_record_now(std::string op, std::string detail, std::optional<std::string> error) {
    std::lock_guard lock(mutex_);
    const auto index = add_record(std::move(op), std::move(detail));
    if (error) set_error(index, std::move(*error));
}

std::vector<SimRecord> SimShell::log() const {
    std::lock_guard lock(mutex_);
    return log_;
}

std::vector<std::string> SimShell::ops() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> names;
    for (const auto& record : log_) names.push_back(record.op);
    return names;
}

std::vector<SimRecord> SimShell::records(std::string_view op) const {
    std::lock_guard lock(mutex_);
    std::vector<SimRecord> found;
    for (const auto& record : log_)
        if (record.op == op) found.push_back(record);
    return found;
}

// ---- failure injection ----

void SimShell::fail_next(std::string_view op, std::string text, int times) {
    // The FailurePlan is guarded by mutex_, the lock each operation holds when it takes a failure.
    std::lock_guard lock(mutex_);
    failures_.fail(op, std::move(text), times);
}

void SimShell::fail_always(std::string_view op, std::string text) {
    std::lock_guard lock(mutex_);
    // -1 makes every attempt fail until clear_failures.
    failures_.fail(op, std::move(text), -1);
}

void SimShell::clear_failures() {
    std::lock_guard lock(mutex_);
    failures_.clear();
}

// ---- building ----

void SimShell::add_facility(Facility facility) {
    std::lock_guard lock(mutex_);
    add_record("add_facility", facility_name(facility));
    // The second-instance callback is copied when the facility is added, so a later
    // single-instance facility replaces the earlier callback.
    if (auto* single = std::get_if<SingleInstanceFacility>(&facility)) on_second_instance_ = single->on_second_instance;
    facilities_.push_back(std::move(facility));
}

void SimShell::set_command_handler(CommandHandler handler) {
    std::lock_guard lock(mutex_);
    add_record("set_command_handler");
    command_handler_ = std::move(handler);
}

void SimShell::set_setup_hook(SetupHook hook) {
    std::lock_guard lock(mutex_);
    add_record("set_setup_hook");
    setup_hook_ = std::move(hook);
}

// The AppContext is not used. The outcome depends only on the facilities, failures and instance
// settings.
Result<void> SimShell::build(const AppContext&) { return build_facilities(); }

// Initialises facilities in the order they were added. A single-instance facility met while
// another instance runs stops the build there. The launch is kept as handed over, and exit status
// 0 is set so that run() ends at once. The build then fails with SECOND_INSTANCE_HANDED_OVER. With
// [notification, single_instance, autostart] the log shows init_facility notification, then
// hand_over, and autostart is never initialised.
Result<void> SimShell::build_facilities() {
    SimShell* hand_to = nullptr;
    SimLaunch launch;
    bool handed = false;
    {
        std::lock_guard lock(mutex_);
        const auto record = add_record("build");
        if (auto failure = failures_.take("build")) return refuse(record, *failure);
        // A second build is refused, including after a hand-over.
        if (built_) return refuse(record, "the application is built already");
        built_ = true;
        for (const auto& facility : facilities_) {
            const bool single = std::holds_alternative<SingleInstanceFacility>(facility);
            // With only set_other_instance_running there is no shell to pass the launch to. With
            // set_running_instance, that shell receives it below.
            if (single && (other_instance_running_ || running_instance_)) {
                add_record("hand_over", sim_join(launch_.args) + " in " + launch_.cwd);
                handed_over_ = launch_;
                exited_with_ = 0;
                hand_to = running_instance_;
                launch = launch_;
                handed = true;
                break;
            }
            add_record("init_facility", facility_name(facility));
            initialised_.push_back(facility_name(facility));
        }
    }
    if (!handed) return {};
    // Called after this shell's lock is released. The receiving shell gets the launch as a desktop
    // event on its own loop, and it is dropped if that loop has ended.
    if (hand_to) hand_to->receive_hand_over(std::move(launch));
    return fail(std::string(SECOND_INSTANCE_HANDED_OVER));
}

void SimShell::receive_hand_over(SimLaunch launch) {
    loop_.post_event([this, launch = std::move(launch)] {
        std::function<void(std::vector<std::string>, std::string)> handler;
        {
            std::lock_guard lock(mutex_);
            // The launch is accepted only if this shell's build initialised single_instance.
            // Otherwise the record carries an error and no handler runs.
            const bool ready = std::find(initialised_.begin(), initialised_.end(), "single_instance") !=
                               initialised_.end();
            const auto record = add_record("second_instance", sim_join(launch.args) + " in " + launch.cwd);
            if (ready) {
                handler = on_second_instance_;
                received_.push_back(launch);
            } else {
                set_error(record, "no single-instance facility");
            }
        }
        // The handler runs on the loop without mutex_ held, so it can call back into the shell.
        if (handler) handler(launch.args, launch.cwd);
    });
}

void SimShell::set_launch(std::vector<std::string> args, std::string cwd) {
    std::lock_guard lock(mutex_);
    launch_ = SimLaunch{std::move(args), std::move(cwd)};
}

void SimShell::set_running_instance(SimShell* running) {
    std::lock_guard lock(mutex_);
    running_instance_ = running;
}

void SimShell::set_other_instance_running() {
    std::lock_guard lock(mutex_);
    other_instance_running_ = true;
}

std::vector<std::string> SimShell::initialised_facilities() const {
    std::lock_guard lock(mutex_);
    return initialised_;
}

std::optional<int> SimShell::exited_with() const {
    std::lock_guard lock(mutex_);
    return exited_with_;
}

std::optional<SimLaunch> SimShell::handed_over() const {
    std::lock_guard lock(mutex_);
    return handed_over_;
}

std::vector<SimLaunch> SimShell::second_instances() const {
    std::lock_guard lock(mutex_);
    return received_;
}

// ---- the loop ----

int SimShell::run(RunEventHandler on_event) {
    // After a hand-over, exited_with_ is set. The loop then ends at once with that status, and the
    // event handler is not stored.
    std::optional<int> exited;
    {
        std::lock_guard lock(mutex_);
        const auto record = add_record("run");
        exited = exited_with_;
        if (exited) set_error(record, "the process has ended");
        else on_event_ = std::move(on_event);
    }
    // A process that handed over never gets here; the loop ends before it begins.
    if (exited) return loop_.run([&] { return exited; });
    // The setup hook runs as the loop's start work, so its failure ends the loop with
    // SIM_SETUP_HOOK_FAILED_STATUS before any queued work runs.
    return loop_.run([this] { return run_setup_hook(); });
}

std::optional<int> SimShell::run_setup_hook() {
    SetupHook hook;
    {
        std::lock_guard lock(mutex_);
        hook = setup_hook_;
    }
    // With no hook, nothing is returned and the loop keeps running.
    if (!hook) return std::nullopt;
    add_record_now("setup_hook", {});
    // Called without mutex_ held, so the hook may use the shell's operations.
    auto outcome = hook();
    if (outcome) return std::nullopt;
    write_diagnostic("error while running the setup hook: " + outcome.error());
    add_record_now("setup_hook_failed", {}, outcome.error());
    return SIM_SETUP_HOOK_FAILED_STATUS;
}

void SimShell::post(std::function<void()> task) { loop_.post(std::move(task)); }

bool SimShell::on_event_loop() const { return loop_.on_loop(); }

void SimShell::start_loop_thread(RunEventHandler on_event) {
    // run() executes on this new thread. Its status is stored under mutex_, and recorded_ is
    // notified so that join_loop_thread wakes.
    loop_thread_ = std::thread([this, on_event = std::move(on_event)]() mutable {
        const int status = run(std::move(on_event));
        std::lock_guard lock(mutex_);
        loop_status_ = status;
        recorded_.notify_all();
    });
    // Callers may rely on their next operations being marshalled to the loop.
    loop_.wait_started(std::chrono::seconds(30));
}

// Waits for the status rather than the thread, so a timed-out wait returns nullopt without
// blocking on join.
std::optional<int> SimShell::join_loop_thread(std::chrono::milliseconds timeout) {
    {
        std::unique_lock lock(mutex_);
        if (!recorded_.wait_for(lock, timeout, [&] { return loop_status_.has_value(); })) return std::nullopt;
    }
    if (loop_thread_.joinable()) loop_thread_.join();
    std::lock_guard lock(mutex_);
    return loop_status_;
}

void SimShell::stop() { loop_.end(0); }

bool SimShell::wait_idle(std::chrono::milliseconds timeout) { return loop_.wait_idle(timeout); }

// Polls condition without mutex_ held. It wakes whenever the log grows, or every 10 ms at most, so
// conditions on state outside the log are still re-checked.
bool SimShell::wait_until(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto deadline = SimClock::now() + timeout;
    for (;;) {
        if (condition()) return true;
        if (SimClock::now() >= deadline) return false;
        std::unique_lock lock(mutex_);
        const auto seen = log_.size();
        recorded_.wait_for(lock, std::chrono::milliseconds(10), [&] { return log_.size() != seen; });
    }
}

// ---- desktop events ----

bool SimShell::raise_run_event(RunEvent event) {
    // Queued as a desktop event, so it is dropped once the loop has ended, and false is returned.
    return loop_.post_event([this, event = std::move(event)]() mutable {
        if (std::holds_alternative<OtherRunEvent>(event)) add_record_now("other_run_event", {});
        deliver(event);
    });
}

// The handler is copied under the lock and called without it. After the handler, an ExitRequested
// ends the loop with its status (0 if none) unless the handler set prevented. The event is passed
// by reference so that change is seen here.
void SimShell::deliver(RunEvent& event) {
    RunEventHandler handler;
    {
        std::lock_guard lock(mutex_);
        handler = on_event_;
        if (const auto* menu = std::get_if<MenuEvent>(&event)) add_record("menu_event", menu->id);
    }
    if (handler) handler(event);
    if (auto* exit = std::get_if<ExitRequested>(&event)) {
        add_record_now("exit_requested", (exit->status ? "status " + std::to_string(*exit->status) : "no status") +
                                             (exit->prevented ? ", prevented" : ""));
        if (!exit->prevented) loop_.end(exit->status.value_or(0));
    }
}

bool SimShell::click_menu(std::string id) { return raise_run_event(MenuEvent{std::move(id)}); }

// The request is logged at once on the caller's thread. The exit happens only when the event runs
// on the loop.
void SimShell::request_exit(int status) {
    add_record_now("request_exit", std::to_string(status));
    raise_run_event(ExitRequested{status});
}

// The future becomes ready when the handler responds. If the loop has ended, the event is dropped
// and the promise is destroyed unset, so the future reports a broken promise.
std::future<Result<Json>> SimShell::invoke(std::string name, Json args, std::string window) {
    auto reply = std::make_shared<std::promise<Result<Json>>>();
    auto answer = reply->get_future();
    loop_.post_event([this, name = std::move(name), args = std::move(args), window = std::move(window), reply] {
        dispatch(name, args, window, reply);
    });
    return answer;
}

void SimShell::dispatch(std::string name, Json args, std::string window,
                        std::shared_ptr<std::promise<Result<Json>>> reply) {
    CommandHandler handler;
    {
        std::lock_guard lock(mutex_);
        add_record("command", name);
        handler = command_handler_;
    }
    // respond may be copied and called more than once, from any thread, and call_once picks the
    // first call. Every call is logged, but only the first sets the promise; later ones are
    // counted in repeated_responses_.
    auto answered = std::make_shared<std::once_flag>();
    auto respond = [this, name, reply, answered](Result<Json> result) {
        bool first = false;
        std::call_once(*answered, [&] { first = true; });
        std::lock_guard lock(mutex_);
        const auto record = add_record("respond", name);
        if (!result) set_error(record, result.error());
        if (!first) {
            ++repeated_responses_;
            return;
        }
        reply->set_value(std::move(result));
    };
    CommandCall call{name, std::move(args), std::move(window), respond};
    // A missing handler, or one that returns false, is answered at once with command_not_found.
    if (!handler || !handler(call)) respond(fail(command_not_found(name)));
}

std::size_t SimShell::repeated_responses() const {
    std::lock_guard lock(mutex_);
    return repeated_responses_;
}

}  // namespace quorvane
