#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <asio/io_context.hpp>
#include <asio/steady_timer.hpp>

#include "clock.h"
#include "command_sender.h"
#include "core_settings.h"
#include "event_sink.h"
#include "kestrix_core.h"
#include "latency_probe.h"
#include "link_health.h"
#include "message_sink.h"
#include "mode_tables.h"
#include "telemetry_assembler.h"
#include "telemetry_requests.h"
#include "transport.h"
#include "vehicle_notices.h"
#include "vehicle_registry.h"
#include "vehicle_services.h"

namespace vantrel {

// The core's MAVLink endpoint: its links, the vehicles heard on them and the protocol engines
// that serve those vehicles. Lives on the I/O thread: every member function is called there.
class Endpoint final : public TransportEvents, private MessageSink {
public:
    using Log = std::function<void(const std::string&)>;

    Endpoint(asio::io_context& io, const CoreSettings& settings, EventSink& events, Log log);
    ~Endpoint() override;
    Endpoint(const Endpoint&) = delete;
    Endpoint& operator=(const Endpoint&) = delete;

    // Starts the periodic work (heartbeats, retries, time-outs).
    void start();

    // Opens a link from a checked config and returns its id; throws CoreError.
    std::uint8_t openLink(const KestrixLinkConfig& config);
    // Closes a link this core handed out; throws CoreError (1) for any other id.
    void closeLink(std::uint8_t link);

    // The vehicle a request names; throws CoreError: 1 for null, `unknownStatus` when unknown.
    const Vehicle& requireVehicle(const KestrixVehicleId* vehicle, std::int32_t unknownStatus) const;

    void sendCommand(const KestrixVehicleId* vehicle, const KestrixCommand& command);
    void sendFlightMode(const KestrixVehicleId* vehicle, std::uint32_t customMode);
    // The size query over the vehicle's selectable modes: the number of modes; fills `buffer`
    // when it is not null and holds them all.
    std::uint32_t listFlightModes(const KestrixVehicleId* vehicle, KestrixFlightModeOption* buffer,
                                  std::uint32_t capacity);

    // Mission transfers, parameters and vehicle identity.
    VehicleServices& services() { return _services; }
    // Requests outside the one-command-at-a-time rule (actuator tests, autotune, stream rates).
    CommandSender& commands() { return _commands; }
    // Ends the running transfers and refuses new ones: the core is closing.
    void closeTransfers() { _services.close(); }

    // How long a link stays connected without a heartbeat.
    void setHeartbeatWindow(std::chrono::milliseconds window);
    // How long a silent vehicle stays known, its transfers and commands running on their own
    // time-outs.
    void setVehicleTimeout(std::chrono::milliseconds timeout) { _settings.vehicleTimeout = timeout; }
    // Good frames received on a link so far (0 for an unknown link).
    std::uint64_t framesReceived(std::uint8_t link) const;

    // TransportEvents
    void onFrame(std::uint8_t link, PeerId peer, const kestrix::mavlink::Frame& frame) override;
    void onUncheckedFrame(std::uint8_t link, PeerId peer, const kestrix::mavlink::Frame& frame) override;
    void onTransportDown(std::uint8_t link) override;

    static constexpr Duration kTick = std::chrono::milliseconds(10);

private:
    struct Link {
        std::uint8_t id = 0;
        std::shared_ptr<Transport> transport;
        LinkHealth health;
        LatencyProbe latency;
        bool heardAutopilot = false;  // a serial link stays silent until then
        std::optional<TimePoint> lastHeartbeat;
        std::uint64_t frames = 0;
    };
    struct Session {
        TelemetryAssembler telemetry;
        TelemetryRequests requests;
        std::optional<ModeTable> modes;
    };

    // MessageSink
    void send(const Route& route, const Outgoing& message) override;

    void scheduleTick();
    void tick(TimePoint now);
    // Counts a frame of a vehicle of the link, from the peer it is bound to, for the link's loss.
    void countVehicleFrame(Link& link, PeerId peer, const kestrix::mavlink::Frame& frame, TimePoint now);
    void onHeartbeat(Link& link, PeerId peer, const kestrix::mavlink::Frame& frame, TimePoint now);
    void onVehicleFrame(const Vehicle& vehicle, const kestrix::mavlink::Frame& frame, TimePoint now);
    void reportFlightMode(const Vehicle& vehicle, const Session& session);
    // The vehicle's flight modes; throws CoreError (7) when its autopilot's are not known.
    const ModeTable& modesOf(const Vehicle& vehicle) const;
    void deliverTelemetry(Session& session, TimePoint now);
    void deliverAcks(const std::vector<KestrixCommandAck>& acks);
    void deliverStatus(Link& link, TimePoint now);
    // The vehicle is gone: its transfers end with `why`, its waiting commands with `result`.
    void forgetVehicle(VehicleKey key, std::int32_t result, const std::string& why);
    std::uint8_t allocateLinkId();
    std::shared_ptr<Transport> openTransport(const KestrixLinkConfig& config, std::uint8_t id);

    asio::io_context& _io;
    CoreSettings _settings;
    EventSink& _events;
    Log _log;
    asio::steady_timer _ticker;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    std::map<std::uint8_t, Link> _links;
    // Where the next link id is looked for: ids go round, so a closed link's id comes back last.
    std::uint8_t _nextLinkId = 0;
    VehicleRegistry _vehicles;
    std::map<VehicleKey, Session> _sessions;
    CommandSender _commands;
    VehicleServices _services;
    VehicleNotices _notices;
};

}  // namespace vantrel
