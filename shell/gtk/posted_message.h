#pragma once
// What the bridge's relay posts to the program: {origin, top, text}. The relay
// runs in a script world of its own (bridge_script.h), so the stamp tells the
// document it runs in, never what page code or a frame claims; the text is a
// call as bridge_message.h describes it.
#include <string>

#include <webkit2/webkit2.h>

#include "bridge_message.h"

namespace quorvane {

struct PostedMessage {
    std::string origin;      // location.origin of the posting frame; "" when not stamped
    bool top_frame = false;  // false also when not stamped
    Result<BridgeCall> call;
};

// A text over PAGE_MESSAGE_MAX_BYTES is refused before it is copied out of `message`.
PostedMessage read_posted_message(JSCValue* message);

}  // namespace quorvane
