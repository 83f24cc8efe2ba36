/*
 * Turns a page's posted JSON text into a BridgeCall and builds the JSON text of a reply.
 * parse_bridge_message reads the text through read_page_message, then checks kind, name and args
 * in that order and stops at the first bad field. The args of the two shell operations are parsed
 * afterwards by parse_listen_args and parse_unlisten_args, which share take_id. Every refusal goes
 * through malformed, so all error texts carry the same prefix.
 */
#include "bridge_message.h"

#include <limits>

#include "page_message_reader.h"

namespace quorvane {
namespace {

std::unexpected<std::string> malformed(std::string_view why) {
    return fail("malformed bridge call: " + std::string(why));
}

// Null when the key is absent; the pointer refers into `object` and is valid only while that value
// lives.
const Json* member(const Json& object, const char* key) {
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

// Integers only: 7.0 and "7" are not ids.
bool take_id(const Json& args, std::int64_t& id) {
    const Json* value = member(args, "id");
    if (!value) return false;
    // JSON keeps unsigned and signed integers apart, so an unsigned id is range-checked:
    // 9223372036854775808 is above the int64 maximum and is refused rather than wrapped negative.
    if (value->is_number_unsigned()) {
        const auto u = value->get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return false;
        id = static_cast<std::int64_t>(u);
        return true;
    }
    if (!value->is_number_integer()) return false;
    id = value->get<std::int64_t>();
    return true;
}

}  // namespace

Result<BridgeCall> parse_bridge_message(std::string_view json_text) {
    Result<Json> read = read_page_message(json_text);
    if (!read) return fail(std::move(read.error()));
    const Json& message = *read;

    BridgeCall call;
    const Json* kind = member(message, "kind");
    // Comparing with a string literal is false for any value that is not that string, so a number
    // or null falls through to the refusal.
    if (kind && *kind == "command") call.kind = PageCall::Kind::Command;
    else if (kind && *kind == "shell") call.kind = PageCall::Kind::ShellOperation;
    else return malformed("`kind` must be \"command\" or \"shell\"");

    const Json* name = member(message, "name");
    if (!name || !name->is_string()) return malformed("`name` must be a string");
    call.name = name->get<std::string>();

    const Json* args = member(message, "args");
    if (!args || !args->is_object()) return malformed("`args` must be an object");
    call.args = *args;
    return call;
}

Result<EventSubscription> parse_listen_args(const Json& args) {
    EventSubscription subscription;
    // Non-object args give a null event and the same refusal as a missing one.
    const Json* event = args.is_object() ? member(args, "event") : nullptr;
    if (!event || !event->is_string()) return malformed("`event` must be a string");
    subscription.event = event->get<std::string>();
    if (!take_id(args, subscription.id)) return malformed("`id` must be an integer");
    return subscription;
}

Result<std::int64_t> parse_unlisten_args(const Json& args) {
    std::int64_t id = 0;
    if (!args.is_object() || !take_id(args, id)) return malformed("`id` must be an integer");
    return id;
}

std::string reply_envelope(const Result<Json>& result) {
    Json envelope = Json::object();
    // A successful null value is still stored under "ok"; the bridge script tests for the key's
    // presence, not its value.
    if (result) envelope["ok"] = *result;
    else envelope["err"] = result.error();
    return json_text(envelope);
}

// Indent -1 gives compact one-line text, and ensure_ascii false writes non-ASCII characters as
// they are.
std::string json_text(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace quorvane
