#pragma once

#include <optional>

#include "native/command.h"
#include "native/flight_mode.h"
#include "native/mavlink_data_source.h"
#include "telemetry/drone_status.h"
#include "telemetry/flight_mode_update.h"
#include "telemetry/mission_run_ack.h"

namespace kestrix {

// The binding's values as the vehicle table sees them.

// One telemetry state. Values count only under their valid bit and when finite; the RC channel
// list is taken only under the RC bit. The status carries no mode information.
DroneStatus droneStatusFromNative(const VehicleTelemetry& telemetry);

// One flight-mode report with the modes the vehicle offers, in the core's order.
FlightModeUpdate flightModeUpdateFromNative(const FlightModeReport& report);

// None for an acknowledgement of a command that is not a mission-run command.
std::optional<MissionRunAck> missionRunAckFromNative(const CommandAck& ack);

}  // namespace kestrix
