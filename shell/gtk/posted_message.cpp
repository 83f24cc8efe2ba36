#include "posted_message.h"

#include "page_message_reader.h"

namespace quorvane {
namespace {

// The value of `message`'s own property `name`, which the caller unrefs; null when absent.
JSCValue* property(JSCValue* message, const char* name) {
    return jsc_value_object_has_property(message, name) ? jsc_value_object_get_property(message, name) : nullptr;
}

std::string string_property(JSCValue* message, const char* name) {
    JSCValue* value = property(message, name);
    std::string text;
    if (value && jsc_value_is_string(value)) {
        gchar* copied = jsc_value_to_string(value);
        text = copied;
        g_free(copied);
    }
    if (value) g_object_unref(value);
    return text;
}

// A string's length in UTF-16 units is never more than its length in UTF-8
// bytes, so a text over the bound is refused before it is copied out at all.
Result<BridgeCall> read_call_text(JSCValue* text) {
    JSCValue* length = jsc_value_object_get_property(text, "length");
    const double units = length && jsc_value_is_number(length) ? jsc_value_to_double(length) : 0;
    if (length) g_object_unref(length);
    if (units > static_cast<double>(PAGE_MESSAGE_MAX_BYTES)) return fail(page_message_too_large());
    gchar* copied = jsc_value_to_string(text);
    Result<BridgeCall> call = parse_bridge_message(copied);
    g_free(copied);
    return call;
}

}  // namespace

PostedMessage read_posted_message(JSCValue* message) {
    PostedMessage posted;
    posted.call = fail("malformed bridge call: the message is not JSON text");
    if (!jsc_value_is_object(message)) return posted;

    posted.origin = string_property(message, "origin");
    JSCValue* top = property(message, "top");
    posted.top_frame = top && jsc_value_is_boolean(top) && jsc_value_to_boolean(top);
    if (top) g_object_unref(top);

    JSCValue* text = property(message, "text");
    if (text && jsc_value_is_string(text)) posted.call = read_call_text(text);
    if (text) g_object_unref(text);
    return posted;
}

}  // namespace quorvane
