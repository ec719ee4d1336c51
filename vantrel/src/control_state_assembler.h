#pragma once

#include <map>
#include <optional>

#include "kestrix_core.h"
#include "mavlink/frame.h"
#include "vehicle_registry.h"

namespace vantrel {

// Builds the controller-state reports of the vehicles: each ATTITUDE, ATTITUDE_TARGET,
// LOCAL_POSITION_NED and POSITION_TARGET_LOCAL_NED of an autopilot updates its group and yields
// one report with the latest values of every group heard so far. Fields a set-point marks as
// ignored are NaN. The time is the vehicle's own (time since boot), so set-points and responses
// line up whatever the link delays.
class ControlStateAssembler {
  public:
    // The report a frame of the vehicle's autopilot brings; none for other messages.
    std::optional<KestrixControlState> onFrame(const Vehicle& vehicle, const kestrix::mavlink::Frame& frame);
    void forget(VehicleKey vehicle) { _latest.erase(vehicle); }

  private:
    std::map<VehicleKey, KestrixControlState> _latest;
};

// Roll, pitch and yaw in radians of a MAVLink quaternion (w, x, y, z); NaN for one that is
// not finite or has no length.
void eulerOf(const float (&q)[4], float& roll, float& pitch, float& yaw);

}  // namespace vantrel
