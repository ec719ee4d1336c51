#pragma once

#include <map>

#include "retry_timeout.h"
#include "vehicle_registry.h"

namespace vantrel {

// One retry time-out per vehicle, shared by the engines that talk to it and kept from one
// transfer to the next: what one exchange taught about the link serves the next at once.
class RoundTrips {
  public:
    explicit RoundTrips(RetryTimeout::Limits limits) : _limits(limits) {}

    // The vehicle's time-out; the reference stays valid until forget(vehicle).
    RetryTimeout& of(VehicleKey vehicle) { return _byVehicle.try_emplace(vehicle, _limits).first->second; }
    void forget(VehicleKey vehicle) { _byVehicle.erase(vehicle); }

  private:
    RetryTimeout::Limits _limits;
    std::map<VehicleKey, RetryTimeout> _byVehicle;
};

}  // namespace vantrel
