#pragma once

#include "core/result.h"
#include "core/stream.h"
#include "telemetry/vehicle_health.h"

namespace kestrix {

class VehicleHealthRepository {
  public:
    virtual ~VehicleHealthRepository() = default;

    // Every vehicle's merged health, again after each report that concerns it; error events
    // carry a Failure.
    virtual Result<Stream<VehicleHealth>> watch() = 0;
};

}  // namespace kestrix
