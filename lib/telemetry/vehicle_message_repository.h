#pragma once

#include "core/result.h"
#include "core/stream.h"
#include "telemetry/vehicle_message.h"

namespace kestrix {

class VehicleMessageRepository {
  public:
    virtual ~VehicleMessageRepository() = default;

    // The vehicles' status texts as messages; error events carry a Failure.
    virtual Result<Stream<VehicleMessage>> watch() = 0;
};

}  // namespace kestrix
