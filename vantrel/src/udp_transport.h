#pragma once

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>

#include <asio/io_context.hpp>
#include <asio/ip/udp.hpp>

#include "clock.h"
#include "mavlink/parser.h"
#include "transport.h"

namespace vantrel {

// A UDP port we listen on. A sender becomes a peer with a datagram that carries an autopilot's
// heartbeat, so strangers cannot fill the table; each peer has its own parser and our own
// sequence numbers towards it. A message to everyone goes to the peers heard lately.
class UdpTransport final : public Transport, public std::enable_shared_from_this<UdpTransport> {
public:
    // Binds at once; throws CoreError when the address is taken or cannot be bound.
    UdpTransport(asio::io_context& io, std::uint8_t link, const asio::ip::udp::endpoint& local, Identity identity,
                 TransportEvents& events);

    void start() override;
    void close() override;
    void send(PeerId peer, const Outgoing& message) override;
    void forEachPeer(const std::function<void(PeerId)>& visit) const override;
    std::string describePeer(PeerId peer) const override;

    static constexpr std::size_t kMaxPeers = 256;
    static constexpr Duration kBroadcastWindow = std::chrono::seconds(10);
    // A full table makes room by forgetting a peer silent this long, or else one that sent no
    // autopilot heartbeat this long (a vehicle sends one every second).
    static constexpr Duration kPeerExpiry = std::chrono::seconds(3);

private:
    struct Peer {
        asio::ip::udp::endpoint address;
        kestrix::mavlink::Parser parser;
        TimePoint lastHeard{};
        TimePoint lastAutopilotHeartbeat{};
        std::uint8_t seq = 0;
    };

    void waitForData();
    void drain();
    void receive(std::span<const std::uint8_t> datagram, TimePoint now);
    // A new peer's id; none while the table is full of vehicles heard lately.
    std::optional<PeerId> admit(const asio::ip::udp::endpoint& from, TimePoint now);
    // Forgets the peer least likely to be a vehicle, if any is unlikely enough.
    bool makeRoom(TimePoint now);

    std::uint8_t _link;
    Identity _identity;
    TransportEvents& _events;
    asio::ip::udp::socket _socket;
    bool _closed = false;
    asio::ip::udp::endpoint _from;
    std::array<std::uint8_t, 65536> _buffer{};
    PeerId _nextPeer = 1;
    std::map<asio::ip::udp::endpoint, PeerId> _peerIds;
    std::unordered_map<PeerId, Peer> _peers;
};

}  // namespace vantrel
