/*
 * Ties links, vehicles and protocol engines together on the I/O thread. Transports hand frames to
 * onFrame, which filters them by sender and passes them to the heartbeat, latency, notice,
 * service, command or telemetry code; results leave through the EventSink. Outgoing messages take
 * the reverse path through send, which picks the link and peer. A periodic tick drives whatever
 * depends on time, such as repeats, time-outs and our own heartbeat. Autopilot heartbeats create
 * vehicles and their sessions together, and forgetVehicle ends what hangs on a vehicle the
 * registry has dropped.
 */
#include "endpoint.h"

#include <algorithm>
#include <cstring>

#include "command_mapping.h"
#include "core_error.h"
#include "mavlink/enums.h"
#include "mavlink/messages.h"
#include "serial_transport.h"
#include "tcp_transport.h"
#include "udp_transport.h"

namespace vantrel {

namespace mav = kestrix::mavlink;

namespace {

// Wall-clock time for stamping telemetry. Time-outs use Clock instead.
std::int64_t wallMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Who sent a frame, for the sequence bookkeeping: peer, system and component.
std::uint64_t senderKey(PeerId peer, const mav::Frame& frame) {
    // System and component take 8 bits each below the peer, so the parts cannot overlap: peer 2,
    // system 1, component 1 gives 0x20101.
    return (std::uint64_t{peer} << 16) | (std::uint64_t{frame.sysid} << 8) | frame.compid;
}

// A name too long for the field is cut to leave room for a NUL, and the rest of the field is
// zeroed so no old bytes remain.
void copyName(char (&field)[KESTRIX_MODE_NAME_SIZE], const std::string& name) {
    const std::size_t length = std::min(name.size(), sizeof field - 1);
    std::memcpy(field, name.data(), length);
    std::memset(field + length, 0, sizeof field - length);
}

}  // namespace

// The last command sender setting is five command time-outs but at least one second: 1500 ms gives
// 7.5 s, while 100 ms gives 1 s rather than 0.5 s.
Endpoint::Endpoint(asio::io_context& io, const CoreSettings& settings, EventSink& events, Log log)
    : _io(io),
      _settings(settings),
      _events(events),
      _log(std::move(log)),
      _ticker(io),
      _vehicles(static_cast<std::size_t>(settings.maxVehicles), settings.heartbeatWindow),
      _commands(*this, settings.gcsSystemId, settings.gcsComponentId,
                CommandSender::Settings{settings.commandTimeout, 3, std::max<Duration>(settings.commandTimeout * 5,
                                                                                        std::chrono::seconds(1))}),
      _services(*this, events, settings, _log),
      _notices(*this, events, settings.gcsSystemId) {
    // The notices take status texts out of the frame path before the services see the frame, so
    // this listener is how the services get them.
    _notices.setTextListener([this](const KestrixStatusText& text) { _services.onStatusText(text, Clock::now()); });
}

// The services close while the links are still in place, because they send through this endpoint.
Endpoint::~Endpoint() {
    _services.close();
    _ticker.cancel();
    for (auto& [id, link] : _links) {
        link.transport->close();
    }
}

void Endpoint::start() {
    _ticker.expires_after(kTick);
    scheduleTick();
}

void Endpoint::scheduleTick() {
    // A wait that completed just before the endpoint went must not touch it.
    _ticker.async_wait([this, alive = std::weak_ptr<bool>(_alive)](const asio::error_code& error) {
        // An error here includes the cancellation by the destructor. The weak pointer covers a
        // wait that had already succeeded and was only queued.
        if (error || alive.expired()) {
            return;
        }
        tick(Clock::now());
        // Counting from the last expiry rather than from now keeps the time a tick takes from
        // stretching the period.
        _ticker.expires_at(_ticker.expiry() + kTick);
        if (_ticker.expiry() < Clock::now()) {
            _ticker.expires_after(kTick);  // fell behind: no burst of ticks
        }
        scheduleTick();
    });
}

// The stored setting serves links opened later; the registry and the links already open each hold
// their own copy and must be told as well.
void Endpoint::setHeartbeatWindow(std::chrono::milliseconds window) {
    _settings.heartbeatWindow = window;
    _vehicles.setSilentAfter(window);
    for (auto& [id, link] : _links) {
        link.health.setWindow(window);
    }
}

std::uint64_t Endpoint::framesReceived(std::uint8_t link) const {
    const auto it = _links.find(link);
    return it == _links.end() ? 0 : it->second.frames;
}

// ---- links -----------------------------------------------------------------------------------

std::uint8_t Endpoint::allocateLinkId() {
    // The search begins after the id handed out last and wraps at 256, so a closed link's id is
    // not reused at once. With _nextLinkId at 255 and 255 in use, the next candidate is 0.
    for (int i = 0; i < 256; ++i) {
        const auto id = static_cast<std::uint8_t>(_nextLinkId + i);
        if (!_links.contains(id)) {
            _nextLinkId = static_cast<std::uint8_t>(id + 1);
            return id;
        }
    }
    fail(KESTRIX_ERR_BUSY, "all 256 link ids are in use");
}

std::shared_ptr<Transport> Endpoint::openTransport(const KestrixLinkConfig& config, std::uint8_t id) {
    const std::string address(config.address);
    const Identity identity{_settings.gcsSystemId, _settings.gcsComponentId};
    switch (config.type) {
        case KESTRIX_LINK_UDP: {
            // Only a numeric address is accepted for UDP, with no name lookup. TCP and serial
            // links pass their text on to the transport.
            asio::error_code error;
            const auto ip = asio::ip::make_address(address, error);
            if (error) {
                fail(KESTRIX_ERR_INVALID_ARGUMENT,
                     "UDP links listen on a local IP address such as 0.0.0.0 or ::, got '" + address + "'");
            }
            return std::make_shared<UdpTransport>(_io, id, asio::ip::udp::endpoint(ip, config.port), identity, *this);
        }
        case KESTRIX_LINK_TCP:
            return std::make_shared<TcpTransport>(_io, id, address, config.port, identity, *this);
        // Any type other than UDP and TCP is opened as a serial port.
        default:
            return std::make_shared<SerialTransport>(_io, id, address, config.baud, identity, *this);
    }
}

// A failure in openTransport throws before anything is stored, so it leaves no link behind.
std::uint8_t Endpoint::openLink(const KestrixLinkConfig& config) {
    const std::uint8_t id = allocateLinkId();
    auto transport = openTransport(config, id);
    const TimePoint now = Clock::now();
    const LinkHealthSettings health{.window = _settings.heartbeatWindow};
    Link link{id, transport, LinkHealth(id, health, now), LatencyProbe(), false, std::nullopt, 0};
    // Nothing is heard on a serial port before its first frame; other links may talk at once.
    link.heardAutopilot = config.type != KESTRIX_LINK_SERIAL;
    // Stored before the transport starts, so that a frame or a failure reported from then on finds
    // its link.
    auto& stored = _links.emplace(id, std::move(link)).first->second;
    transport->start();
    deliverStatus(stored, now);  // not connected yet
    return id;
}

// The link's entry goes last because forgetVehicle still looks it up to clear the health records
// of each vehicle.
void Endpoint::closeLink(std::uint8_t id) {
    const auto it = _links.find(id);
    if (it == _links.end()) {
        fail(KESTRIX_ERR_INVALID_ARGUMENT, "unknown link id " + std::to_string(id));
    }
    it->second.transport->close();
    for (const VehicleKey& key : _vehicles.removeLink(id)) {
        forgetVehicle(key, KESTRIX_RESULT_CANCELED, "link " + std::to_string(id) + " was closed");
    }
    _links.erase(it);
}

// The link stays in the table, and its vehicles stay known, until closeLink or the silence
// time-out removes them. A report for a link already closed is ignored.
void Endpoint::onTransportDown(std::uint8_t id) {
    const auto it = _links.find(id);
    if (it == _links.end()) {
        return;
    }
    it->second.health.onTransportDown(Clock::now());
    deliverStatus(it->second, Clock::now());
}

// System 0 goes to every peer of the link, any other system only to the peer its vehicle was heard
// from. A message without a known link or vehicle is dropped without an error, so senders that
// need an answer must have a time-out.
void Endpoint::send(const Route& route, const Outgoing& message) {
    const auto it = _links.find(route.link);
    if (it == _links.end()) {
        return;
    }
    Link& link = it->second;
    if (!link.heardAutopilot) {
        return;  // a serial port we know nothing about yet: not a word
    }
    if (route.system == 0) {
        link.transport->forEachPeer([&](PeerId peer) { link.transport->send(peer, message); });
        return;
    }
    if (const Vehicle* vehicle = _vehicles.find(VehicleKey{route.link, route.system})) {
        link.transport->send(vehicle->peer, message);
    }
}

// The health object decides whether there is something to report, so this can be called after any
// change and on each tick.
void Endpoint::deliverStatus(Link& link, TimePoint now) {
    if (auto status = link.health.poll(now)) {
        _events.linkStatus(*status);
    }
}

// ---- frames in -------------------------------------------------------------------------------

void Endpoint::onFrame(std::uint8_t linkId, PeerId peer, const mav::Frame& frame) {
    const auto linkIt = _links.find(linkId);
    if (linkIt == _links.end()) {
        return;
    }
    Link& link = linkIt->second;
    const TimePoint now = Clock::now();
    // Counted before the filters below, so framesReceived includes echoes and refused senders.
    ++link.frames;
    if (frame.sysid == _settings.gcsSystemId && frame.compid == _settings.gcsComponentId) {
        return;  // our own frames echoed back
    }
    // A system id on a link belongs to one peer at a time. Without this check two vehicles with
    // the same id on different peers would be mixed into one.
    switch (_vehicles.admits(linkId, frame.sysid, peer)) {
        case VehicleRegistry::Admission::accepted:
            break;
        // Logged on the first refusal only; later frames of the same sender take the silent case
        // below.
        case VehicleRegistry::Admission::refusedFirstTime: {
            const Vehicle* vehicle = _vehicles.find(VehicleKey{linkId, frame.sysid});
            _log("link " + std::to_string(linkId) + ": ignoring system " + std::to_string(frame.sysid) + " from " +
                 link.transport->describePeer(peer) + "; that system id belongs to the vehicle heard from " +
                 (vehicle != nullptr ? link.transport->describePeer(vehicle->peer) : std::string("another peer")));
            return;
        }
        case VehicleRegistry::Admission::refused:
            return;
    }
    switch (frame.msgid) {
        case mav::Heartbeat::kId:
            onHeartbeat(link, peer, frame, now);
            break;
        case mav::TimeSync::kId:
            // A reply to our own probe yields a round trip; other time-sync traffic yields
            // nothing.
            if (auto roundTrip = link.latency.onTimeSync(*frame.decode<mav::TimeSync>(), _settings.gcsSystemId, now)) {
                link.health.onRoundTrip(*roundTrip);
            }
            break;
        default:
            if (const Vehicle* vehicle = _vehicles.find(VehicleKey{linkId, frame.sysid}); vehicle != nullptr) {
                // Status texts and events come from any component of the vehicle.
                if (!_notices.onFrame(*vehicle, frame, now) && vehicle->component == frame.compid) {
                    onVehicleFrame(*vehicle, frame, now);
                }
            }
            break;
    }
    // Counted after handling, so the heartbeat that makes a vehicle known is itself the first
    // frame in its sequence count.
    countVehicleFrame(link, peer, frame, now);
    deliverStatus(link, now);
}

// Nothing in the content is used. The sequence number still counts, so the frame does not look
// like a lost one.
void Endpoint::onUncheckedFrame(std::uint8_t linkId, PeerId peer, const mav::Frame& frame) {
    const auto linkIt = _links.find(linkId);
    if (linkIt != _links.end()) {
        countVehicleFrame(linkIt->second, peer, frame, Clock::now());
    }
}

void Endpoint::countVehicleFrame(Link& link, PeerId peer, const mav::Frame& frame, TimePoint now) {
    // Other senders on the link (ground stations, strangers on other ports) say nothing about
    // how well the vehicles' frames arrive.
    const Vehicle* vehicle = _vehicles.find(VehicleKey{link.id, frame.sysid});
    // The peer must match too: another peer using the same system id has a sequence of its own.
    if (vehicle != nullptr && vehicle->peer == peer) {
        link.health.onFrame(senderKey(peer, frame), frame.seq, now);
    }
}

void Endpoint::onHeartbeat(Link& link, PeerId peer, const mav::Frame& frame, TimePoint now) {
    const auto heartbeat = *frame.decode<mav::Heartbeat>();
    using Kind = VehicleRegistry::HeartbeatResult::Kind;
    // The registry decides what the heartbeat means, and its result steers the rest: refused for
    // lack of room, not relevant, or a known or new vehicle with the changes noted.
    const auto result = _vehicles.onHeartbeat(link.id, frame.sysid, frame.compid, peer, heartbeat, now);
    if (result.kind == Kind::full) {
        if (result.firstRefusal) {
            _log("link " + std::to_string(link.id) + ": ignoring vehicle " + std::to_string(frame.sysid) +
                 "; already serving " + std::to_string(_settings.maxVehicles) + " vehicles");
        }
        return;
    }
    if (result.kind == Kind::ignored) {
        return;
    }
    // The evicted vehicle is cleaned up before the new one gets its session, so its commands and
    // services end first.
    if (result.evicted) {
        forgetVehicle(*result.evicted, KESTRIX_RESULT_TIMEOUT,
                      describeVehicle(*result.evicted) + " fell silent and another vehicle took its place");
    }
    link.health.onAutopilotHeartbeat(now);
    // From here on send lets messages out on a serial link, including the requests made further
    // down.
    link.heardAutopilot = true;
    const Vehicle& vehicle = *result.vehicle;
    auto sessionIt = _sessions.find(vehicle.key);
    // Sessions are made only here, at a vehicle's first accepted heartbeat. sendCommand and
    // modesOf rely on that when they look one up without checking.
    if (sessionIt == _sessions.end()) {
        const bool ardupilot = vehicle.mavAutopilot == mav::MavAutopilot::ARDUPILOTMEGA;
        sessionIt = _sessions
                        .emplace(vehicle.key, Session{TelemetryAssembler(vehicleIdOf(vehicle)),
                                                      TelemetryRequests(Route{vehicle.key.link, vehicle.key.system},
                                                                        vehicle.component, ardupilot),
                                                      std::nullopt})
                        .first;
    }
    Session& session = sessionIt->second;
    // Must come before the mode is translated below. An autopilot without a mode table leaves
    // modes empty, and its mode is then reported as unknown.
    if (result.modeChanged) {
        session.modes = ModeTable::of(vehicle.mavAutopilot, vehicle.mavType);
    }
    session.telemetry.onHeartbeat(vehicle, session.modes ? session.modes->standardOf(vehicle.customMode)
                                                         : KESTRIX_FLIGHT_MODE_UNKNOWN);
    if (result.modeChanged) {
        reportFlightMode(vehicle, session);
    }
    // Acts on the change to armed only; disarming and repeated armed heartbeats do nothing here.
    if (result.armedChanged && vehicle.armed()) {
        session.requests.onArmed(now);
    }
    // A new vehicle is asked for its messages at once instead of at the next tick.
    if (result.kind == Kind::discovered) {
        session.requests.poll(now, *this, _services.requestMessages());
    }
    deliverTelemetry(session, now);
}

void Endpoint::onVehicleFrame(const Vehicle& vehicle, const mav::Frame& frame, TimePoint now) {
    // The services come first and may claim a frame, including acknowledgements of commands they
    // sent themselves, which then never reach the command sender.
    if (_services.onFrame(vehicle, frame, now)) {
        return;
    }
    if (frame.msgid == mav::CommandAck::kId) {
        const CommandTarget from = commandTargetOf(vehicle);
        deliverAcks(_commands.onAck(from, *frame.decode<mav::CommandAck>(), now));
        return;
    }
    const auto it = _sessions.find(vehicle.key);
    if (it == _sessions.end()) {
        return;
    }
    Session& session = it->second;
    // The requests hear of each message that gets this far, even one the telemetry does not use,
    // so they can tell what has arrived.
    session.requests.onMessage(frame.msgid, now);
    if (!session.telemetry.onFrame(frame)) {
        return;
    }
    // RC channels are handed out separately from the telemetry state, which has its own pace in
    // deliverTelemetry.
    if (auto rc = session.telemetry.takeRcChannels()) {
        _events.rcChannels(*rc);
    }
    deliverTelemetry(session, now);
}

void Endpoint::reportFlightMode(const Vehicle& vehicle, const Session& session) {
    KestrixFlightModeInfo info{};
    info.vehicle = vehicleIdOf(vehicle);
    info.autopilot = autopilotTypeOf(vehicle.mavAutopilot);
    info.flight_mode = session.modes ? session.modes->standardOf(vehicle.customMode) : KESTRIX_FLIGHT_MODE_UNKNOWN;
    // Without a mode table the raw number serves as the name: custom mode 7 becomes "MODE 7".
    copyName(info.name, session.modes ? session.modes->nameOf(vehicle.customMode)
                                      : "MODE " + std::to_string(vehicle.customMode));
    _events.flightMode(info);
}

void Endpoint::deliverTelemetry(Session& session, TimePoint now) {
    // Yields a state only when one is due, so frames may arrive faster than reports leave. The
    // steady clock sets the pace and the wall clock stamps the state.
    if (auto state = session.telemetry.poll(now, wallMicros())) {
        _events.telemetry(*state);
    }
}

void Endpoint::deliverAcks(const std::vector<KestrixCommandAck>& acks) {
    for (const KestrixCommandAck& ack : acks) {
        _events.commandAck(ack);
    }
}

// The registry entry is not touched here: callers pass keys the registry has handed back. Services
// end with "not connected", while waiting commands end with the caller's result, which tells a
// closed link (canceled) from silence (timeout).
void Endpoint::forgetVehicle(VehicleKey key, std::int32_t result, const std::string& why) {
    if (const auto link = _links.find(key.link); link != _links.end()) {
        link->second.health.forgetSystem(key.system);
    }
    _services.endVehicle(key, KESTRIX_ERR_NOT_CONNECTED, why);
    _notices.endVehicle(key);
    _sessions.erase(key);
    deliverAcks(_commands.endVehicle(key, result));
}

// ---- periodic work ---------------------------------------------------------------------------

void Endpoint::tick(TimePoint now) {
    // Silent vehicles go first, so the steps below neither poll nor ask on behalf of one that is
    // gone.
    for (const VehicleKey& key : _vehicles.expire(now, _settings.vehicleTimeout)) {
        forgetVehicle(key, KESTRIX_RESULT_TIMEOUT, describeVehicle(key) + " fell silent");
    }
    // The limit for calibrations is shorter by default, 8 s against 30 s, and ends just the
    // calibration; the vehicle stays known.
    for (const VehicleKey& key : _vehicles.silent(now, _settings.calibrationSilence)) {
        _services.endCalibration(key);
    }
    for (auto& [id, link] : _links) {
        // The first tick after opening sends at once. The time is noted even when send drops the
        // heartbeat on a serial port not heard yet, so the first one to leave there can come up to
        // one interval after the vehicle is heard.
        if (!link.lastHeartbeat || now - *link.lastHeartbeat >= _settings.heartbeatInterval) {
            link.lastHeartbeat = now;
            mav::Heartbeat heartbeat;
            heartbeat.type = mav::MavType::GCS;
            heartbeat.autopilot = mav::MavAutopilot::INVALID;
            heartbeat.system_status = mav::MavState::ACTIVE;
            send(Route{id, 0}, Outgoing::of(heartbeat));
        }
        if (link.health.connected()) {
            if (auto request = link.latency.due(now)) {
                send(Route{id, 0}, Outgoing::of(*request));
            }
        }
        // Silence brings no frame to trigger a report, so a lost connection is noticed here.
        deliverStatus(link, now);
    }
    for (auto& [key, session] : _sessions) {
        session.requests.poll(now, *this, _services.requestMessages());
        deliverTelemetry(session, now);
    }
    deliverAcks(_commands.poll(now));
    _services.poll(now);
    _notices.poll(now);
}

// ---- requests --------------------------------------------------------------------------------

const Vehicle& Endpoint::requireVehicle(const KestrixVehicleId* id, std::int32_t unknownStatus) const {
    // The reference returned points into the registry and holds only until the vehicle is removed,
    // so callers must not keep it past the current piece of work.
    if (id == nullptr) {
        fail(KESTRIX_ERR_INVALID_ARGUMENT, "vehicle must not be null");
    }
    const VehicleKey key{id->link, id->system};
    const Vehicle* vehicle = _vehicles.find(key);
    // Component 0 stands for whichever autopilot the vehicle has; another value must match. With
    // an autopilot at component 1, both 0 and 1 are accepted and 5 fails with the caller's status.
    if (vehicle == nullptr || (id->component != 0 && id->component != vehicle->component)) {
        fail(unknownStatus, describeVehicle(key) + " is not connected");
    }
    return *vehicle;
}

void Endpoint::sendCommand(const KestrixVehicleId* id, const KestrixCommand& command) {
    const Vehicle& vehicle = requireVehicle(id, KESTRIX_ERR_NOT_CONNECTED);
    // A vehicle handles one reported command at a time, so a second is refused rather than queued.
    if (const auto waiting = _commands.waitingFor(vehicle.key)) {
        fail(KESTRIX_ERR_BUSY, describeVehicle(vehicle.key) + " is still waiting for COMMAND_ACK of its " +
                                   commandTypeName(static_cast<std::uint32_t>(*waiting)) + " command");
    }
    const Session& session = _sessions.at(vehicle.key);
    // The mapping gets a snapshot of the vehicle, because the messages for a command depend on its
    // autopilot, type, mode and position.
    VehicleFacts facts;
    facts.link = vehicle.key.link;
    facts.system = vehicle.key.system;
    facts.mavAutopilot = vehicle.mavAutopilot;
    facts.mavType = vehicle.mavType;
    facts.customMode = vehicle.customMode;
    facts.latitude = session.telemetry.latitude();
    facts.longitude = session.telemetry.longitude();
    facts.homeAltitude = session.telemetry.homeAltitude();
    facts.vtolState = session.telemetry.vtolState();
    CommandRequest request;
    request.requestId = command.request_id;
    request.commandType = static_cast<std::int32_t>(command.command);
    request.steps = mapCommand(command, facts);
    _commands.start(commandTargetOf(vehicle), std::move(request), Clock::now());
}

// Throws for a vehicle without a mode table, so callers can use the result without checking.
const ModeTable& Endpoint::modesOf(const Vehicle& vehicle) const {
    const std::optional<ModeTable>& modes = _sessions.at(vehicle.key).modes;
    if (!modes) {
        fail(KESTRIX_ERR_INVALID_STATE, "the flight modes of " + describeVehicle(vehicle.key) +
                                            " are not known: its autopilot is neither PX4 nor ArduPilot");
    }
    return *modes;
}

void Endpoint::sendFlightMode(const KestrixVehicleId* id, std::uint32_t customMode) {
    const Vehicle& vehicle = requireVehicle(id, KESTRIX_ERR_NOT_CONNECTED);
    const ModeTable& modes = modesOf(vehicle);
    // Its acknowledgement is not reported: the next heartbeat tells the application the mode.
    CommandRequest request;
    request.steps = {setModeStep(modes.px4(), customMode)};
    request.tracked = false;
    // An earlier mode change still waiting is dropped, so the latest choice wins and the old one
    // is not repeated after it. This must come before start, or it would hit the new request.
    _commands.supersede(vehicle.key, request.steps.front().command);
    _commands.start(commandTargetOf(vehicle), std::move(request), Clock::now());
}

std::uint32_t Endpoint::listFlightModes(const KestrixVehicleId* id, KestrixFlightModeOption* buffer,
                                        std::uint32_t capacity) {
    const ModeTable& modes = modesOf(requireVehicle(id, KESTRIX_ERR_INVALID_STATE));
    const auto count = static_cast<std::uint32_t>(modes.selectableCount());
    // Nothing is written unless the whole list fits: with 20 modes and room for 16 the call
    // returns 20 and leaves the buffer alone. A null buffer thus serves to ask for the size.
    if (buffer == nullptr || count > capacity) {
        return count;
    }
    std::uint32_t i = 0;
    modes.forEachSelectable([&](const ModeEntry& entry) {
        KestrixFlightModeOption& option = buffer[i++];
        // Each entry is cleared first, so fields not set here do not keep what the caller's memory
        // held.
        option = KestrixFlightModeOption{};
        option.custom_mode = entry.customMode;
        copyName(option.name, entry.name);
    });
    return count;
}

}  // namespace vantrel
