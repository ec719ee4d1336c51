#pragma once

#include <cstdint>

#include "outgoing.h"

namespace vantrel {

// Where a message goes: a link, and on it one vehicle's system (0: everyone on the link).
struct Route {
    std::uint8_t link = 0;
    std::uint8_t system = 0;

    bool operator==(const Route&) const = default;
};

// The way out for the protocol engines; the core frames and writes, tests record.
class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual void send(const Route& route, const Outgoing& message) = 0;

    template <class M>
    void sendMessage(const Route& route, const M& message) {
        send(route, Outgoing::of(message));
    }
};

}  // namespace vantrel
