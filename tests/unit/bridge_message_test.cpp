/*
 * Tests the message layer between the web page and the native side. parse_bridge_message turns
 * JSON text into a PageCall of kind Command or ShellOperation, carrying a name and an object of
 * arguments. parse_listen_args and parse_unlisten_args read the arguments of event subscriptions.
 * reply_envelope wraps either a value or a failure as reply text. The last test searches the
 * injected script texts for the names the native side relies on.
 */
#include "bridge_message.h"

#include <string>

#include <gtest/gtest.h>

#include "bridge_script.h"

namespace quorvane {
namespace {

using Kind = PageCall::Kind;

TEST(BridgeMessage, ReadsACallWithItsArgumentsAsWritten) {
    auto command = parse_bridge_message(R"({"kind":"command","name":"paste_snippet","args":{"z":1,"a":[true,null,"é"]}})");
    ASSERT_TRUE(command.has_value()) << command.error();
    EXPECT_EQ(command->kind, Kind::Command);
    EXPECT_EQ(command->name, "paste_snippet");
    // The args object keeps its keys in the written order, z before a, so dumping it reproduces
    // the input exactly.
    EXPECT_EQ(command->args.dump(), R"({"z":1,"a":[true,null,"é"]})");

    // Key order in the envelope and extra keys do not matter; "shell" maps to
    // Kind::ShellOperation.
    auto shell = parse_bridge_message(R"({"args":{},"name":"event.listen","kind":"shell","extra":0})");
    ASSERT_TRUE(shell.has_value()) << shell.error();
    EXPECT_EQ(shell->kind, Kind::ShellOperation);
    EXPECT_EQ(shell->name, "event.listen");

    // Any text is a name here: the permission check and the dispatcher judge it.
    auto empty_name = parse_bridge_message(R"({"kind":"command","name":"","args":{}})");
    ASSERT_TRUE(empty_name.has_value());
    EXPECT_EQ(empty_name->name, "");
}

TEST(BridgeMessage, RefusesWhatIsNotAWellFormedCall) {
    const struct {
        const char* text;
        const char* complaint;
    } cases[] = {
        {"", "the message is not a JSON object"},
        {"hello", "the message is not a JSON object"},
        {R"("a string")", "the message is not a JSON object"},
        {"[]", "the message is not a JSON object"},
        {"null", "the message is not a JSON object"},
        {R"({"kind":"command","name":"x","args":{})", "the message is not a JSON object"},  // cut short
        {R"({"name":"x","args":{}})", "`kind` must be \"command\" or \"shell\""},
        {R"({"kind":"window","name":"x","args":{}})", "`kind` must be \"command\" or \"shell\""},
        {R"({"kind":1,"name":"x","args":{}})", "`kind` must be \"command\" or \"shell\""},
        {R"({"kind":"command","args":{}})", "`name` must be a string"},
        {R"({"kind":"command","name":5,"args":{}})", "`name` must be a string"},
        {R"({"kind":"command","name":null,"args":{}})", "`name` must be a string"},
        {R"({"kind":"command","name":"x"})", "`args` must be an object"},
        {R"({"kind":"command","name":"x","args":null})", "`args` must be an object"},
        {R"({"kind":"command","name":"x","args":[1]})", "`args` must be an object"},
        {R"({"kind":"command","name":"x","args":"{}"})", "`args` must be an object"},
    };
    for (const auto& c : cases) {
        auto call = parse_bridge_message(c.text);
        ASSERT_FALSE(call.has_value()) << c.text;
        // Each refusal carries the same prefix followed by the complaint about the wrong field.
        // Text that does not parse as a JSON object, including a truncated one, gets the
        // not-an-object complaint.
        EXPECT_EQ(call.error(), std::string("malformed bridge call: ") + c.complaint) << c.text;
    }
}

TEST(BridgeMessage, SubscriptionsNameAnEventAndAnIntegerId) {
    auto listen = parse_listen_args(Json::parse(R"({"event":"auth_ready","id":3})"));
    ASSERT_TRUE(listen.has_value()) << listen.error();
    EXPECT_EQ(listen->event, "auth_ready");
    EXPECT_EQ(listen->id, 3);
    // An empty event name and a negative id are both accepted.
    EXPECT_EQ(parse_listen_args(Json::parse(R"({"event":"","id":-4})"))->id, -4);
    // The largest int64 is accepted. 2^63, one above it, is refused below, as are numbers written
    // as floating point even when integral, such as 1.0 or 2e0.
    EXPECT_EQ(parse_unlisten_args(Json::parse(R"({"id":9223372036854775807})")).value(), INT64_MAX);

    const char* bad_listen[] = {
        R"({"id":1})", R"({"event":7,"id":1})", R"({"event":"e"})", R"({"event":"e","id":1.5})",
        R"({"event":"e","id":1.0})", R"({"event":"e","id":"1"})", R"({"event":"e","id":9223372036854775808})",
    };
    for (const char* args : bad_listen) EXPECT_FALSE(parse_listen_args(Json::parse(args)).has_value()) << args;
    for (const char* args : {"{}", R"({"id":null})", R"({"id":2e0})", "[1]"})
        EXPECT_FALSE(parse_unlisten_args(Json::parse(args)).has_value()) << args;
    // The error keeps the shared prefix and names the field that was wrong.
    EXPECT_EQ(parse_listen_args(Json::parse(R"({"event":"e","id":"1"})")).error(),
              "malformed bridge call: `id` must be an integer");
}

TEST(BridgeMessage, ReplyEnvelopeCarriesTheValueOrTheText) {
    EXPECT_EQ(reply_envelope(Json::parse(R"({"title":"T","id":2})")), R"({"ok":{"title":"T","id":2}})");
    EXPECT_EQ(reply_envelope(Json(nullptr)), R"({"ok":null})");
    EXPECT_EQ(reply_envelope(fail("Incorrect password")), R"({"err":"Incorrect password"})");
    EXPECT_EQ(reply_envelope(fail("")), R"({"err":""})");
    // Bytes that are not UTF-8 are replaced instead of failing the reply.
    EXPECT_EQ(reply_envelope(Json(std::string("a\xff"))), "{\"ok\":\"a\xEF\xBF\xBD\"}");
    // A UTF-8 lead byte with nothing after it is replaced by U+FFFD, encoded as EF BF BD, in
    // failure texts too.
    EXPECT_EQ(reply_envelope(fail("bad \xc3")), "{\"err\":\"bad \xEF\xBF\xBD\"}");
    EXPECT_EQ(json_text(Json("line\nbreak\x01")), R"("line\nbreak\u0001")");
}

// The script names the handler, the shell operations and the delivery
// function by text; they must stay in step with the native side.
TEST(BridgeScript, SpeaksTheNativeSidesNames) {
    const std::string script = BRIDGE_SCRIPT;
    const std::string relay = BRIDGE_RELAY_SCRIPT;
    // The relay must post through the handler registered under BRIDGE_HANDLER_NAME, looked up on
    // the handlers object.
    EXPECT_NE(relay.find(std::string("handlers.") + BRIDGE_HANDLER_NAME + ";"), std::string::npos);
    // The page's world has no handler to post to.
    EXPECT_EQ(script.find("messageHandlers"), std::string::npos);
    // Shell operation names appear in the script as single-quoted string literals.
    EXPECT_NE(script.find("'" + std::string(SHELL_EVENT_LISTEN) + "'"), std::string::npos);
    EXPECT_NE(script.find("'" + std::string(SHELL_EVENT_UNLISTEN) + "'"), std::string::npos);
    // The delivery body calls deliverEvent on window.quorvane, and the script must define that
    // property on its bridge object.
    EXPECT_NE(std::string(EVENT_DELIVERY_BODY).find("window.quorvane.deliverEvent("), std::string::npos);
    EXPECT_NE(script.find("defineProperty(bridge, 'deliverEvent'"), std::string::npos);
    // The pages' policy blocks code made from text.
    for (const std::string* text : {&script, &relay})
        for (const char* blocked : {"eval(", "Function(", "createElement", "innerHTML", "setTimeout('"})
            EXPECT_EQ(text->find(blocked), std::string::npos) << blocked;
}

}  // namespace
}  // namespace quorvane
