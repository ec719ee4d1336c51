#pragma once

#include "core/stream.h"
#include "native/autotune_ack.h"
#include "native/control_state.h"
#include "native/controller_state.h"

namespace kestrix {

// Controller telemetry for tuning and the autotune requests. Event loop only; errors are the
// binding's exceptions.
class TuningTelemetryDataSource {
  public:
    virtual ~TuningTelemetryDataSource() = default;

    // Every vehicle's controller-state samples (broadcast). The feed runs while someone listens.
    virtual Stream<ControllerStateModel> states() = 0;
    // Asks component 0 of (linkId, systemId) to stream that controller telemetry.
    virtual void selectStream(int linkId, ControllerStream stream, int systemId) = 0;
    // Asks the vehicle to start (or report) its autotune under a new request id.
    virtual void requestAutotune(int linkId, int systemId) = 0;
    // The answers to autotune requests of every vehicle (broadcast).
    virtual Stream<AutotuneAckModel> autotuneAcks() = 0;
};

}  // namespace kestrix
