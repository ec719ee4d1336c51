#pragma once

#include <optional>
#include <vector>

#include "core/clock.h"
#include "core/failure.h"
#include "telemetry/drone_status.h"
#include "telemetry/mission_run_ack.h"
#include "telemetry/mission_run_command.h"
#include "telemetry/shared_map.h"
#include "telemetry/vehicle_freshness.h"

namespace kestrix {

enum class TelemetryStatus {
    initial,
    waiting,    // subscribed, no telemetry yet
    streaming,  // telemetry received
    failed,
};

// A command sent and awaiting its acknowledgement. sentAt is when it was sent, or the last
// in-progress report for it.
struct PendingFlightCommand {
    MissionRunCommand command = MissionRunCommand::start;
    Clock::TimePoint sentAt;

    bool operator==(const PendingFlightCommand&) const = default;
};

// The last accepted acknowledgement of a pending command. The serial makes every feedback a
// new value.
struct CommandAckFeedback {
    int systemId = 0;
    MissionRunCommand command = MissionRunCommand::start;
    MissionRunAckResult result = MissionRunAckResult::accepted;
    int serial = 0;

    bool operator==(const CommandAckFeedback&) const = default;
};

// The application-wide vehicle table. Maps are keyed by MAVLink system id and replaced, never
// changed in place: a map a change did not touch is the same map in the next state.
struct TelemetryState {
    TelemetryStatus status = TelemetryStatus::initial;
    SharedMap<int, DroneStatus> vehicles;
    std::optional<int> selectedSystemId{};
    // Why telemetry failed.
    std::optional<Failure> failure{};
    bool modeChangeInProgress = false;
    std::optional<Failure> modeChangeFailure{};
    // The last command failure: target mismatch, dispatch failure, rejection or time-out.
    std::optional<Failure> missionCommandFailure{};
    SharedMap<int, PendingFlightCommand> pendingCommands;
    // Vehicles whose core still waits for an earlier acknowledgement, with the time this was
    // last confirmed.
    SharedMap<int, Clock::TimePoint> ackBusySince;
    std::optional<CommandAckFeedback> commandFeedback{};
    // When each vehicle's data last changed.
    SharedMap<int, Clock::TimePoint> lastSeenAt;
    // A missing entry means online.
    SharedMap<int, VehicleFreshness> freshness;

    // The selected vehicle; null when nothing is selected. Valid as long as this state.
    const DroneStatus* selected() const;
    VehicleFreshness freshnessOf(int systemId) const;
    // The vehicles with a position, in system-id order.
    std::vector<DroneStatus> positioned() const;
    // The vehicles with a failsafe flag set, in system-id order.
    std::vector<DroneStatus> inFailsafe() const;

    bool operator==(const TelemetryState&) const = default;
};

}  // namespace kestrix
