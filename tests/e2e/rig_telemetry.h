#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "core/fake_clock.h"
#include "loopback_rig.h"
#include "telemetry/telemetry_bloc.h"

namespace kestrix::e2e {

// The telemetry state holder over the rig's main data source and the telemetry repository,
// their waits on a fake clock.
class RigTelemetry {
  public:
    explicit RigTelemetry(LoopbackRig& rig);

    // Runs the event loop, and what falls due on the fake clock now, until `done` holds.
    bool pumpUntil(const std::function<bool()>& done,
                   std::chrono::milliseconds limit = std::chrono::seconds(5));

    FakeClock clock;
    std::shared_ptr<TelemetryBloc> bloc;
};

}  // namespace kestrix::e2e
