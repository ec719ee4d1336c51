#pragma once

#include "core/result.h"
#include "core/stream.h"
#include "parameters/vehicle_target.h"
#include "native/autotune_reply.h"
#include "native/controller_state.h"

namespace kestrix {

// Controller telemetry and autotune of one vehicle. Nothing thrown leaves it: every error is a
// Failure, returned or carried by the stream.
class TuningTelemetryRepository {
  public:
    virtual ~TuningTelemetryRepository() = default;

    // The target's controller-state records. Listening switches the core's feed on.
    virtual Result<Stream<ControllerState>> watch(const VehicleTarget& target) = 0;
    virtual Result<void> selectStream(const VehicleTarget& target, ControllerStream stream) = 0;
    // Sends one autotune command.
    virtual Result<void> requestAutotune(const VehicleTarget& target) = 0;
    // The target's answers to autotune commands.
    virtual Result<Stream<AutotuneReply>> watchAutotune(const VehicleTarget& target) = 0;
};

}  // namespace kestrix
