#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "mission/mission_vehicle_run.h"
#include "telemetry/drone_status.h"
#include "telemetry/mission_run_command.h"
#include "telemetry/telemetry_state.h"

namespace kestrix {

// The command-bar buttons that can read "送出中" while their command waits.
enum class FlightCommandSlot { arm, disarm, takeoff, changeSpeed, land };

// Which bar buttons are enabled, in the bar's top-to-bottom order.
struct FlightCommandAvailability {
    bool arm = false;
    bool disarm = false;
    bool takeoff = false;
    bool changeAltitude = false;
    bool changeSpeed = false;
    bool land = false;
    bool returnHome = false;

    bool operator==(const FlightCommandAvailability&) const = default;
};

// While anything of the vehicle waits, nothing is offered: one command per vehicle in flight.
FlightCommandAvailability flightCommandAvailability(bool airborne, bool busy, bool armed);

std::optional<FlightCommandSlot> pendingSlot(std::optional<MissionRunCommand> command);

// Airborne for the take-off rule: armed, and above 1 m (exactly 1 m is the ground), or flying a
// guided flight, or flying a mission run.
bool isAirborne(const DroneStatus& status, const MissionVehicleRun& run, bool guiding);

// A command of the vehicle still waits for its acknowledgement in the telemetry state holder.
bool commandAwaitingAck(const TelemetryState& state, int systemId);

// Up to this altitude above home an armed vehicle counts as on the ground.
inline constexpr double kGroundAltitudeM = 1.0;

// After a dialog: the vehicle is still the selected one; otherwise the operator is told
// "載具已切換，指令未送出" and nothing is sent.
bool commandStillAddressedTo(const TelemetryState& state, int systemId,
                             const std::function<void(const QString&)>& snack);

// Modes that make the vehicle climb or fly home on their own, so they are confirmed first.
bool isDangerousFlightMode(const QString& name);

}  // namespace kestrix
