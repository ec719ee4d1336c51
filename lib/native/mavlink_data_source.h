#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <optional>

#include "core/connection_profile.h"
#include "core/stream.h"
#include "mission/mission_run_command.h"
#include "native/command.h"
#include "native/flight_mode.h"
#include "native/link_status.h"
#include "native/rc_channels.h"
#include "native/vehicle_state.h"

namespace kestrix {

// One telemetry state with the RC channel values of the latest RC record of its vehicle that
// arrived before it (absent until the first one).
struct VehicleTelemetry {
    VehicleState state;
    std::optional<RcChannelValues> rawChannels;
};

// The main native data source: links, telemetry, flight modes and vehicle commands. Every
// request addresses component 0 of (linkId, systemId). Errors are the binding's exceptions:
// thrown by the operations, error events on the streams; nothing is caught here. Used on the
// event loop only. The streams are broadcast; each call may give a new stream over the same
// events.
class MavlinkDataSource {
  public:
    virtual ~MavlinkDataSource() = default;

    // Opens a link and returns the core's link id (0..255). Serial links use the address as
    // the port name and baudRate; UDP (local address to listen on) and TCP (server) use port.
    virtual QCoro::Task<int> connect(LinkKind kind, QString address, int port, int baudRate) = 0;
    virtual QCoro::Task<void> disconnect(int linkId) = 0;
    // Status reports of every open link.
    virtual Stream<LinkStatus> linkStatusStream() = 0;
    // Every vehicle's telemetry states, in delivery order.
    virtual Stream<VehicleTelemetry> telemetryStream() = 0;

    // A report on each vehicle's first heartbeat and on every mode change, with the modes the
    // vehicle offers.
    virtual Stream<FlightModeReport> flightModeStream() = 0;
    // Sends the mode's custom number; the name is not sent. The change shows in a later report.
    virtual QCoro::Task<void> setFlightMode(int linkId, FlightModeOption mode, int systemId) = 0;
    // Sends the command under a new request id. Completes when the core has taken it; the
    // vehicle's answer arrives on missionRunAckStream.
    virtual QCoro::Task<void> sendMissionRun(MissionRunCommand command, int linkId, int systemId,
                                             double latitude, double longitude, double altitude,
                                             double speed) = 0;
    // Acknowledgements of mission-run commands only (missionRunCommandFor gives the command).
    virtual Stream<CommandAck> missionRunAckStream() = 0;
};

}  // namespace kestrix
