#pragma once

#include <vector>

#include "ai/diagnosis/ai_error_diagnosis.h"
#include "telemetry/drone_status.h"

namespace kestrix {

// Up to 30 messages of the asked message's vehicle, not later than it, oldest first, ending
// with the asked message itself. `messages` is newest first.
std::vector<VehicleMessage> recentMessagesFor(const VehicleMessage& message,
                                              const std::vector<VehicleMessage>& messages);

AiErrorVehicleState vehicleStateOf(const DroneStatus& status);

}  // namespace kestrix
