#pragma once

#include <optional>

#include "native/command.h"
#include "native/autotune_reply.h"

namespace kestrix {

// A vehicle's answer to an autotune request.
struct AutotuneAckModel {
    int linkId = 0;
    int systemId = 0;
    AutotuneReply reply;

    bool operator==(const AutotuneAckModel&) const = default;

    // None for the acknowledgement of any other command. In progress and accepted mean the
    // tune runs; the progress passes unchanged.
    static std::optional<AutotuneAckModel> fromNative(const CommandAck& ack);
};

}  // namespace kestrix
