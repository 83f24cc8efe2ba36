/*
 * Bounds a bridge message by size and nesting depth before any JSON value is built. A counting SAX
 * pass refuses excess depth, and only text that passes it is parsed and required to be an object.
 */
#include "page_message_reader.h"

namespace quorvane {
namespace {

std::string oversized(std::string_view why) { return "oversized bridge call: " + std::string(why); }

// Counts open arrays and objects; sax_parse stops as soon as one handler
// answers false. The library's parser keeps its own stack on the heap, so
// this pass is safe at any depth.
class DepthCheck {
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    // Set by open() and read after sax_parse, because a depth refusal and a syntax error both make
    // sax_parse return false.
    bool too_deep = false;

    bool null() { return true; }
    bool boolean(bool) { return true; }
    bool number_integer(number_integer_t) { return true; }
    bool number_unsigned(number_unsigned_t) { return true; }
    bool number_float(number_float_t, const string_t&) { return true; }
    bool string(string_t&) { return true; }
    bool binary(binary_t&) { return true; }
    bool key(string_t&) { return true; }
    bool start_object(std::size_t) { return open(); }
    bool start_array(std::size_t) { return open(); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    // Answering false ends the pass at the first syntax error, and sax_parse then returns false.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
    bool open() {
        // The outer object counts as level 1, so {"a":{}} reaches 2; the 65th open sets too_deep
        // and stops the pass.
        too_deep = ++depth_ > PAGE_MESSAGE_MAX_DEPTH;
        return !too_deep;
    }
    bool close() {
        --depth_;
        return true;
    }
    std::size_t depth_ = 0;
};

}  // namespace

std::string page_message_too_large() {
    return oversized("the message is larger than " + std::to_string(PAGE_MESSAGE_MAX_BYTES) + " bytes");
}

Result<Json> read_page_message(std::string_view text) {
    if (text.size() > PAGE_MESSAGE_MAX_BYTES) return fail(page_message_too_large());
    DepthCheck check;
    const bool well_formed = Json::sax_parse(text, &check);
    // This is checked before well_formed so that a message that is too deep gets the depth refusal
    // rather than the malformed one.
    if (check.too_deep)
        return fail(oversized("the message nests deeper than " + std::to_string(PAGE_MESSAGE_MAX_DEPTH) + " levels"));
    const std::string not_an_object = "malformed bridge call: the message is not a JSON object";
    if (!well_formed) return fail(not_an_object);
    // With no callback and exceptions off, bad text yields a discarded value instead of throwing.
    Json message = Json::parse(text, nullptr, false);
    if (message.is_discarded() || !message.is_object()) return fail(not_an_object);
    return message;
}

}  // namespace quorvane
