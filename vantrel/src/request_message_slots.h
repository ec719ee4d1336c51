#pragma once

#include <cstdint>
#include <map>
#include <optional>

#include "clock.h"
#include "vehicle_registry.h"

namespace vantrel {

// MAV_CMD_REQUEST_MESSAGE names the message it asks for, but its COMMAND_ACK does not: with one
// such request in flight per vehicle, an acknowledgement is known to answer that one. A request
// holds the vehicle's slot until it is answered (its acknowledgement or the message itself) or
// its wait has passed; others wait their turn.
class RequestMessageSlots {
  public:
    // Takes the vehicle's slot to ask for `message`, for `hold` at most; false while the slot is
    // another message's. Asking again for the held message renews the hold.
    bool take(VehicleKey vehicle, std::uint32_t message, TimePoint now, Duration hold);
    // The message the vehicle's REQUEST_MESSAGE in flight asks for.
    std::optional<std::uint32_t> asking(VehicleKey vehicle, TimePoint now) const;
    // The request for `message` is answered: the slot is free.
    void answered(VehicleKey vehicle, std::uint32_t message);
    void forget(VehicleKey vehicle) { _held.erase(vehicle); }

  private:
    struct Held {
        std::uint32_t message = 0;
        TimePoint until{};
    };
    std::map<VehicleKey, Held> _held;
};

}  // namespace vantrel
