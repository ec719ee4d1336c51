#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "mavlink/frame.h"
#include "outgoing.h"
#include "vehicle_registry.h"

namespace vantrel {

// What a transport reports to the core, on the I/O thread.
class TransportEvents {
public:
    virtual ~TransportEvents() = default;
    // A good frame from `peer`.
    virtual void onFrame(std::uint8_t link, PeerId peer, const kestrix::mavlink::Frame& frame) = 0;
    // A whole frame of an id the codec does not define: only its header can be trusted as far
    // as any frame's can, and only its sequence number is of use.
    virtual void onUncheckedFrame(std::uint8_t link, PeerId peer, const kestrix::mavlink::Frame& frame) = 0;
    // The connection broke (TCP: a new one is being made; serial: the port failed).
    virtual void onTransportDown(std::uint8_t link) = 0;
};

// Our ids in every frame we send.
struct Identity {
    std::uint8_t system = 255;
    std::uint8_t component = 190;
};

// One link's way to its peers: UDP (any number of peers, told apart by address), TCP or serial
// (one peer, 0). Lives on the I/O thread; handlers keep the transport alive while they are
// pending, and a closed transport reports nothing more.
class Transport {
public:
    virtual ~Transport() = default;

    virtual void start() = 0;
    virtual void close() = 0;

    // Frames `message` with the next sequence number towards that peer and writes it; dropped
    // when the transport cannot take it now.
    virtual void send(PeerId peer, const Outgoing& message) = 0;
    // Calls `visit` for every peer a message to everyone goes to.
    virtual void forEachPeer(const std::function<void(PeerId)>& visit) const = 0;
    // For the log.
    virtual std::string describePeer(PeerId peer) const = 0;
};

}  // namespace vantrel
