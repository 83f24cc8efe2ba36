#include "args.h"

#include <limits>

namespace quorvane {
namespace {

std::string refusal(const CommandCall& call, std::string_view key, std::string_view why) {
    std::string text = "invalid args `";
    text += key;
    text += "` for command `";
    text += call.name;
    text += "`: ";
    text += why;
    return text;
}

// Arguments that are not an object have no keys at all.
const Json* find_arg(const CommandCall& call, std::string_view key) {
    if (!call.args.is_object()) return nullptr;
    const auto found = call.args.find(std::string(key));
    return found == call.args.end() ? nullptr : &*found;
}

}  // namespace

Result<std::int64_t> take_int64_arg(const CommandCall& call, std::string_view key) {
    const Json* value = find_arg(call, key);
    if (!value) return fail(refusal(call, key, "missing key"));
    // The reader keeps non-negative integers as unsigned and anything written
    // with a fraction or an exponent as a float, whatever its value.
    if (value->is_number_integer() && !value->is_number_unsigned()) return value->get<std::int64_t>();
    if (value->is_number_unsigned()) {
        const auto unsigned_value = value->get<std::uint64_t>();
        if (unsigned_value <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return static_cast<std::int64_t>(unsigned_value);
    }
    return fail(refusal(call, key, "expected a signed 64-bit integer"));
}

Result<std::string> take_string_arg(const CommandCall& call, std::string_view key) {
    const Json* value = find_arg(call, key);
    if (!value) return fail(refusal(call, key, "missing key"));
    if (!value->is_string()) return fail(refusal(call, key, "expected a string"));
    return value->get<std::string>();
}

std::string command_not_found(std::string_view name) {
    std::string text = "command ";
    text += name;
    text += " not found";
    return text;
}

}  // namespace quorvane
