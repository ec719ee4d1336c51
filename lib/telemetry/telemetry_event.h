#pragma once

#include <variant>

#include "core/failure.h"
#include "telemetry/drone_status.h"
#include "telemetry/flight_mode_choice.h"
#include "telemetry/flight_mode_update.h"
#include "telemetry/mission_run_ack.h"
#include "telemetry/mission_run_command.h"

namespace kestrix {

// Opens the telemetry, flight-mode and acknowledgement subscriptions; sent once by the root.
struct TelemetrySubscriptionRequested {
    bool operator==(const TelemetrySubscriptionRequested&) const = default;
};

// Ignored for a system id that is not in the table.
struct TelemetryVehicleSelected {
    int systemId = 0;

    bool operator==(const TelemetryVehicleSelected&) const = default;
};

// A mode change for the vehicle (linkId, systemId) the operator chose it for: refused when that
// vehicle is no longer the selected one, ignored when the mode is not one it offers.
struct TelemetryFlightModeRequested {
    FlightModeChoice mode;
    int linkId = 0;
    int systemId = 0;

    bool operator==(const TelemetryFlightModeRequested&) const = default;
};

// Numbers the command does not use are 0. deferred: the target may be any vehicle in the
// table, not only the selected one (guided flights released after a climb).
struct TelemetryMissionRunRequested {
    MissionRunCommand command = MissionRunCommand::start;
    int linkId = 0;
    int systemId = 0;
    double latitude = 0.0;
    double longitude = 0.0;
    double altitude = 0.0;  // metres
    double speed = 0.0;     // m/s
    bool deferred = false;

    bool operator==(const TelemetryMissionRunRequested&) const = default;
};

// The application closed a link: the vehicles heard on it are gone, so the same system id on
// another link takes their place at once instead of after they fall offline.
struct TelemetryLinkClosed {
    int linkId = 0;

    bool operator==(const TelemetryLinkClosed&) const = default;
};

// The holder's own events, from its subscriptions and its tick.
struct TelemetryReceived {
    DroneStatus status;

    bool operator==(const TelemetryReceived&) const = default;
};

struct TelemetryFailed {
    Failure failure;

    bool operator==(const TelemetryFailed&) const = default;
};

struct TelemetryFlightModeReceived {
    FlightModeUpdate update;

    bool operator==(const TelemetryFlightModeReceived&) const = default;
};

struct TelemetryMissionRunAckReceived {
    MissionRunAck ack;

    bool operator==(const TelemetryMissionRunAckReceived&) const = default;
};

struct TelemetryFreshnessTicked {
    bool operator==(const TelemetryFreshnessTicked&) const = default;
};

using TelemetryEvent =
    std::variant<TelemetrySubscriptionRequested, TelemetryVehicleSelected, TelemetryFlightModeRequested,
                 TelemetryMissionRunRequested, TelemetryReceived, TelemetryFailed,
                 TelemetryFlightModeReceived, TelemetryMissionRunAckReceived, TelemetryFreshnessTicked,
                 TelemetryLinkClosed>;

}  // namespace kestrix
