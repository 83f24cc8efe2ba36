#include "script_reply.h"

#include <atomic>

#include "bridge_message.h"

namespace quorvane {
namespace {

// Everything one answer needs on the event loop; freed there too, since
// WebKit's objects belong to that thread.
struct Answer {
    WebKitScriptMessageReply* reply;
    JSCContext* js;
    std::weak_ptr<const void> page;
    std::string envelope;
};

gboolean send_answer(gpointer data) {
    auto* answer = static_cast<Answer*>(data);
    if (!answer->page.expired()) {
        // As text, which the bridge script parses: a value would lose its key order on the way.
        JSCValue* value = jsc_value_new_string(answer->js, answer->envelope.c_str());
        webkit_script_message_reply_return_value(answer->reply, value);
        g_object_unref(value);
    }
    return G_SOURCE_REMOVE;
}

void free_answer(gpointer data) {
    auto* answer = static_cast<Answer*>(data);
    webkit_script_message_reply_unref(answer->reply);
    g_object_unref(answer->js);
    delete answer;
}

void hand_to_loop(Answer* answer) {
    // On the loop's own thread (a reply given during dispatch) it goes at once.
    if (g_main_context_is_owner(g_main_context_default())) {
        send_answer(answer);
        free_answer(answer);
        return;
    }
    // Queued, never run here: g_main_context_invoke would run it on this
    // thread whenever the loop happens not to be iterating.
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(source, send_answer, answer, free_answer);
    g_source_attach(source, g_main_context_default());
    g_source_unref(source);
}

class Responder {
public:
    Responder(WebKitScriptMessageReply* reply, JSCContext* js, std::weak_ptr<const void> page, std::string call_name)
        : reply_(webkit_script_message_reply_ref(reply)),
          js_(JSC_CONTEXT(g_object_ref(js))),
          page_(std::move(page)),
          call_name_(std::move(call_name)) {}
    Responder(const Responder&) = delete;
    Responder& operator=(const Responder&) = delete;

    ~Responder() {
        if (!answered_.load()) give(fail(call_name_ + " gave no reply"));
    }

    void give(const Result<Json>& result) {
        if (answered_.exchange(true)) return;
        hand_to_loop(new Answer{reply_, js_, std::move(page_), reply_envelope(result)});
    }

private:
    WebKitScriptMessageReply* reply_;
    JSCContext* js_;
    std::weak_ptr<const void> page_;
    std::string call_name_;
    std::atomic<bool> answered_{false};
};

}  // namespace

std::function<void(Result<Json>)> make_script_responder(WebKitScriptMessageReply* reply, JSCContext* js,
                                                        std::weak_ptr<const void> page, std::string call_name) {
    auto responder = std::make_shared<Responder>(reply, js, std::move(page), std::move(call_name));
    return [responder](Result<Json> result) { responder->give(result); };
}

}  // namespace quorvane
