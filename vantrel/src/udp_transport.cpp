/*
 * Listens on one UDP port, sorts datagrams into peers by sender address, and frames outgoing
 * messages with each peer's own sequence numbers. start() arms a wait on the socket; when data
 * comes, drain() reads it in bounded batches and hands each datagram to receive(), which finds or
 * admits the peer and passes its frames to the events. _peerIds and _peers are two views of one
 * table: admit() adds to both and makeRoom() removes from both, so they must stay in step. After
 * close() sets _closed, no more frames are reported.
 */
#include "udp_transport.h"

#include <string>

#include "core_error.h"
#include "kestrix_core.h"

namespace vantrel {

namespace mav = kestrix::mavlink;
using asio::ip::udp;

namespace {
constexpr int kReceiveBuffer = 1 << 20;
// Bounds one turn so that a flood on this port cannot keep the other handlers of the I/O thread
// from running.
constexpr int kDatagramsPerTurn = 64;

bool isAutopilotHeartbeat(const mav::Frame& frame) {
    const auto heartbeat = frame.decode<mav::Heartbeat>();
    return heartbeat && VehicleRegistry::isAutopilotHeartbeat(*heartbeat);
}

// IPv6 hosts go in brackets so that their colons stay apart from the port's, as in [::1]:14550.
std::string describe(const udp::endpoint& endpoint) {
    const auto address = endpoint.address();
    const std::string host = address.is_v6() ? "[" + address.to_string() + "]" : address.to_string();
    return host + ":" + std::to_string(endpoint.port());
}
}  // namespace

UdpTransport::UdpTransport(asio::io_context& io, std::uint8_t link, const udp::endpoint& local, Identity identity,
                           TransportEvents& events)
    : _link(link), _identity(identity), _events(events), _socket(io) {
    asio::error_code error;
    _socket.open(local.protocol(), error);
    if (!error) {
        _socket.bind(local, error);
    }
    if (error) {
        // A taken port gets its own status, so the caller can tell it from other bind failures.
        const std::int32_t status = error == asio::error::address_in_use ? KESTRIX_ERR_BUSY : KESTRIX_ERR_NOT_CONNECTED;
        fail(status, "cannot listen on UDP " + describe(local) + ": " + error.message());
    }
    // drain() reads until the socket would block; on a blocking socket its last read would stall
    // the I/O thread.
    _socket.non_blocking(true, error);
    asio::error_code ignored;
    _socket.set_option(asio::socket_base::receive_buffer_size(kReceiveBuffer), ignored);
}

void UdpTransport::start() { waitForData(); }

void UdpTransport::close() {
    _closed = true;
    asio::error_code ignored;
    _socket.close(ignored);
}

void UdpTransport::waitForData() {
    // The captured pointer keeps the transport alive while the wait is pending. It also means that
    // the object must already be owned by a shared_ptr when start() is called.
    _socket.async_wait(udp::socket::wait_read, [self = shared_from_this()](const asio::error_code& error) {
        // Closing cancels a pending wait, but a handler already queued with success can still run,
        // so the flag is tested as well as the error.
        if (self->_closed || error == asio::error::operation_aborted) {
            return;
        }
        self->drain();
        // Datagrams left over after a full batch make this new wait complete at once, so nothing
        // is stranded.
        self->waitForData();
    });
}

void UdpTransport::drain() {
    // _closed is tested on each round because an event handler may close the transport in the
    // middle of a batch.
    for (int i = 0; i < kDatagramsPerTurn && !_closed; ++i) {
        asio::error_code error;
        const std::size_t size = _socket.receive_from(asio::buffer(_buffer), _from, 0, error);
        if (error == asio::error::would_block || error == asio::error::try_again) {
            return;
        }
        if (error) {
            continue;  // e.g. an ICMP error of an earlier send: not fatal to a listening socket
        }
        receive(std::span<const std::uint8_t>(_buffer.data(), size), Clock::now());
    }
}

bool UdpTransport::makeRoom(TimePoint now) {
    // Silent peers go first, then those that talk without an autopilot's heartbeat; among
    // equals the one quiet longest.
    const auto rank = [&](const Peer& peer) {
        // For example, a peer last heard 4 s ago ranks 0, one heard just now whose last autopilot
        // heartbeat is 5 s old ranks 1, and one with both inside 3 s ranks 2.
        if (now - peer.lastHeard >= kPeerExpiry) {
            return 0;
        }
        return now - peer.lastAutopilotHeartbeat >= kPeerExpiry ? 1 : 2;
    };
    auto victim = _peers.end();
    for (auto it = _peers.begin(); it != _peers.end(); ++it) {
        if (victim == _peers.end() || rank(it->second) < rank(victim->second) ||
            (rank(it->second) == rank(victim->second) &&
             it->second.lastAutopilotHeartbeat < victim->second.lastAutopilotHeartbeat)) {
            victim = it;
        }
    }
    // Rank 2 is a live vehicle and is not given up, so the newcomer is refused instead.
    if (victim == _peers.end() || rank(victim->second) == 2) {
        return false;
    }
    // The address is read from the victim, so this erase has to come before the one that destroys
    // it.
    _peerIds.erase(victim->second.address);
    _peers.erase(victim);
    return true;
}

std::optional<PeerId> UdpTransport::admit(const udp::endpoint& from, TimePoint now) {
    if (_peers.size() >= kMaxPeers && !makeRoom(now)) {
        return std::nullopt;
    }
    // Ids count up and are not handed out again after an eviction (short of a 32-bit wrap), so an
    // old id finds no peer rather than a wrong one.
    const PeerId id = _nextPeer++;
    _peerIds.emplace(from, id);
    _peers[id].address = from;
    return id;
}

void UdpTransport::receive(std::span<const std::uint8_t> datagram, TimePoint now) {
    std::optional<PeerId> id;
    if (const auto known = _peerIds.find(_from); known != _peerIds.end()) {
        id = known->second;
    } else {
        // A sender becomes a peer only with an autopilot's heartbeat: first look without keeping
        // anything.
        bool autopilot = false;
        // The probe starts empty, so the heartbeat must be whole within this datagram. The peer's
        // own parser is fed the same bytes again below, so the frames that earned admission are
        // still reported.
        mav::Parser probe;
        probe.feed(datagram, [&](const mav::Frame& frame) { autopilot = autopilot || isAutopilotHeartbeat(frame); });
        if (!autopilot) {
            return;
        }
        id = admit(_from, now);
        if (!id) {
            return;
        }
    }
    Peer& peer = _peers.at(*id);
    // Any datagram from a known address counts as being heard, even one without a good frame; the
    // heartbeat time below is stricter.
    peer.lastHeard = now;
    peer.parser.feed(
        datagram,
        [&](const mav::Frame& frame) {
            if (isAutopilotHeartbeat(frame)) {
                peer.lastAutopilotHeartbeat = now;
            }
            if (!_closed) {
                _events.onFrame(_link, *id, frame);
            }
        },
        [&](const mav::Frame& frame) {
            if (!_closed) {
                _events.onUncheckedFrame(_link, *id, frame);
            }
        });
}

void UdpTransport::send(PeerId id, const Outgoing& message) {
    const auto it = _peers.find(id);
    if (it == _peers.end() || _closed) {
        return;
    }
    Peer& peer = it->second;
    mav::FrameBuffer frame;
    // The number wraps from 255 to 0. It is used up even if the write fails, so the peer sees a
    // dropped frame as a gap.
    const std::size_t size = frameOutgoing(message, _identity.system, _identity.component, peer.seq++, frame);
    asio::error_code error;  // a full socket buffer drops the frame, as a radio would
    _socket.send_to(asio::buffer(frame.data(), size), peer.address, 0, error);
}

void UdpTransport::forEachPeer(const std::function<void(PeerId)>& visit) const {
    const TimePoint now = Clock::now();
    for (const auto& [id, peer] : _peers) {
        // The window is longer than kPeerExpiry: a peer silent for 5 s still gets broadcasts,
        // though a full table may already forget it.
        if (now - peer.lastHeard <= kBroadcastWindow) {
            visit(id);
        }
    }
}

std::string UdpTransport::describePeer(PeerId id) const {
    const auto it = _peers.find(id);
    return it == _peers.end() ? "a forgotten peer" : describe(it->second.address);
}

}  // namespace vantrel
